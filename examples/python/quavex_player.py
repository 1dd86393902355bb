#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The waveform display and the audio engine from Python, through their C interfaces (ctypes),
in a PyQt6 window.

The program starts the audio engine (QuavexAudio_Init), embeds a display into a widget of its
window by the widget's native window id (Quavex_Create(winId())), opens a file into slot 0,
renders it every 33 ms, and plays the selection or all of it from its buttons; the status line
shows the playing position, read from the slot's channel in the engine
(Quavex_GetBASSChannel, QuavexAudio_ChannelGetPosition).

    quavex_player.py [--lib-dir DIR]... [--no-sound] FILE
    quavex_player.py --check SHOT.png [--lib-dir DIR]... FILE

The libraries are found in the --lib-dir folders, else by the dynamic loader's search (the
installed packages libquavexlibrary1 and libquavexaudio1, or a prefix in LD_LIBRARY_PATH).
--check runs without a person: it waits for the waveform, saves the window as SHOT.png, counts
the waveform's green pixels, selects all, plays the selection on the no-sound device and checks
that the channel plays within it; the exit status is 0 when all of that held.
"""
import argparse
import ctypes
import os
import sys

from PyQt6 import QtCore, QtGui, QtWidgets

AUDIO_LIBRARY = "libquavexaudio.so.1"
DISPLAY_LIBRARY = "libQuavexLibrary.so.1"
DEVICE_DEFAULT, DEVICE_NOSOUND = -1, 0
ACTIVE_PLAYING = 1
STREAM_PRESCAN = 0x20000
DONE = 0  # status results of the display; its Boolean results are -1 (true) and 0

HANDLE = ctypes.c_void_p
# Functions of each library: name -> (result type, argument types).
AUDIO_FUNCTIONS = {
    "QuavexAudio_Init": (ctypes.c_int32, [ctypes.c_int32]),
    "QuavexAudio_Free": (ctypes.c_int32, []),
    "QuavexAudio_ErrorGetCode": (ctypes.c_int32, []),
    "QuavexAudio_ErrorGetText": (ctypes.c_char_p, [ctypes.c_int32]),
    "QuavexAudio_ChannelIsActive": (ctypes.c_uint32, [ctypes.c_uint32]),
    "QuavexAudio_ChannelGetPosition": (ctypes.c_int64, [ctypes.c_uint32]),
    "QuavexAudio_ChannelBytes2Seconds": (ctypes.c_double, [ctypes.c_uint32, ctypes.c_int64]),
}
DISPLAY_FUNCTIONS = {
    "Quavex_Create": (HANDLE, [ctypes.c_size_t]),
    "Quavex_Open": (ctypes.c_int32, [HANDLE, ctypes.c_void_p, ctypes.c_int32, ctypes.c_uint32]),
    "Quavex_SetActiveIndex": (ctypes.c_int32, [HANDLE, ctypes.c_int32]),
    "Quavex_Render": (ctypes.c_int32, [HANDLE, ctypes.c_int32]),
    "Quavex_ReAlign": (ctypes.c_int32, [HANDLE, ctypes.c_size_t]),
    "Quavex_GetStreamLength": (ctypes.c_int64, [HANDLE, ctypes.c_int32]),
    "Quavex_GetSelectionPosition": (ctypes.c_int32, [HANDLE, ctypes.c_int32,
                                                     ctypes.POINTER(ctypes.c_int64),
                                                     ctypes.POINTER(ctypes.c_int64)]),
    "Quavex_SelectAll": (ctypes.c_int32, [HANDLE]),
    "Quavex_PlaySelection": (ctypes.c_int32, [HANDLE]),
    "Quavex_Play": (ctypes.c_int32, [HANDLE, ctypes.c_int32, ctypes.c_int64, ctypes.c_int64,
                                     ctypes.c_int32]),
    "Quavex_Pause": (ctypes.c_int32, [HANDLE, ctypes.c_int32]),
    "Quavex_GetBASSChannel": (ctypes.c_uint32, [HANDLE, ctypes.c_int32]),
    "Quavex_Close": (ctypes.c_int32, [HANDLE, ctypes.c_uint32]),
    "Quavex_Free": (ctypes.c_int32, [HANDLE]),
}


class Library:
    """A shared library with the given functions bound as attributes (without their prefix)."""

    def __init__(self, name, lib_dirs, functions, prefix, mode=ctypes.DEFAULT_MODE):
        candidates = [os.path.join(d, name) for d in lib_dirs] + [name]
        path = next((p for p in candidates if os.sep not in p or os.path.exists(p)), name)
        self.dll = ctypes.CDLL(path, mode=mode)
        for function, (restype, argtypes) in functions.items():
            bound = getattr(self.dll, function)
            bound.restype, bound.argtypes = restype, argtypes
            setattr(self, function[len(prefix):], bound)


def utf16(text):
    """A zero-terminated UTF-16 copy of text, as the display takes file names."""
    return ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")


def green_pixels(image):
    """Pixels in the waveform's green (the display's default up colour 0x00BB00)."""
    image = image.convertToFormat(QtGui.QImage.Format.Format_RGB32)
    count = 0
    for y in range(0, image.height(), 2):
        for x in range(0, image.width(), 2):
            c = image.pixel(x, y)
            r, g, b = (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF
            count += g > 60 and g > r + 40 and g > b + 40
    return count * 4


class PlayerWindow(QtWidgets.QWidget):
    def __init__(self, audio, display, file_name):
        super().__init__()
        self.audio, self.display = audio, display
        self.setWindowTitle("Quavex from Python")
        self.resize(728, 341)
        self.panel = QtWidgets.QWidget(self)
        self.panel.setMinimumSize(320, 160)
        buttons = QtWidgets.QHBoxLayout()
        for caption, action in (("Select all", lambda: display.SelectAll(self.handle)),
                                ("Play selection", lambda: display.PlaySelection(self.handle)),
                                ("Play all", lambda: display.Play(self.handle, 0, 0, 0, 1)),
                                ("Pause", lambda: display.Pause(self.handle, 0))):
            button = QtWidgets.QPushButton(caption)
            button.clicked.connect(action)
            buttons.addWidget(button)
        self.status = QtWidgets.QLabel()
        layout = QtWidgets.QVBoxLayout(self)
        layout.addLayout(buttons)
        layout.addWidget(self.panel, 1)
        layout.addWidget(self.status)

        # The display goes into the panel's native window; the panel must exist on screen first.
        self.show()
        QtWidgets.QApplication.processEvents()
        self.handle = display.Create(int(self.panel.winId()))
        if not self.handle:
            raise RuntimeError("Quavex_Create failed")
        self.name = utf16(file_name)
        display.Open(self.handle, self.name, 0, STREAM_PRESCAN)
        display.SetActiveIndex(self.handle, 0)
        self.timer = QtCore.QTimer(self, interval=33)
        self.timer.timeout.connect(self.render)
        self.timer.start()

    def render(self):
        self.display.Render(self.handle, 0)
        channel = self.display.GetBASSChannel(self.handle, 0)
        if channel:
            position = self.audio.ChannelGetPosition(channel)
            self.status.setText(f"{self.audio.ChannelBytes2Seconds(channel, max(position, 0)):.2f} s")

    def resizeEvent(self, event):
        super().resizeEvent(event)
        if getattr(self, "handle", None):
            self.display.ReAlign(self.handle, int(self.panel.winId()))

    def closeEvent(self, event):
        self.timer.stop()
        if self.handle:
            self.display.Close(self.handle, 0)
            self.display.Free(self.handle)
            self.handle = None
        super().closeEvent(event)


class Check:
    """The unattended run of --check, step by step on a timer."""

    def __init__(self, window, shot):
        self.window, self.shot, self.failures = window, shot, []
        self.ticks, self.step = 0, self.wait_for_waveform
        self.timer = QtCore.QTimer(interval=50)
        self.timer.timeout.connect(self.tick)
        self.timer.start()

    def fail(self, text):
        self.failures.append(text)

    def tick(self):
        self.ticks += 1
        if self.ticks > 2400:  # two minutes
            self.fail(f"timed out in {self.step.__name__}")
            self.finish()
            return
        self.step()

    def wait_for_waveform(self):
        w = self.window
        self.length = w.display.GetStreamLength(w.handle, 0)
        if self.length > 0:
            self.settled, self.step = self.ticks + 40, self.grab  # past the start-up animation

    def grab(self):
        if self.ticks < self.settled:
            return
        w = self.window
        image = w.screen().grabWindow(int(w.panel.winId())).toImage()
        image.save(self.shot)
        green = green_pixels(image)
        print(f"quavex_player: stream length {self.length} bytes, {green} waveform pixels")
        if green <= 500:
            self.fail(f"only {green} waveform pixels")
        d = w.display
        if d.SelectAll(w.handle) != DONE or d.PlaySelection(w.handle) != DONE:
            self.fail("select all / play selection failed")
        start, end = ctypes.c_int64(-1), ctypes.c_int64(-1)
        d.GetSelectionPosition(w.handle, 0, ctypes.byref(start), ctypes.byref(end))
        self.selection = (start.value, end.value)
        if self.selection != (0, self.length):
            self.fail(f"selection {self.selection}, not the whole stream")
        self.step = self.wait_for_playing

    def wait_for_playing(self):
        w = self.window
        channel = w.display.GetBASSChannel(w.handle, 0)
        position = w.audio.ChannelGetPosition(channel)
        if w.audio.ChannelIsActive(channel) == ACTIVE_PLAYING and position > 0:
            print(f"quavex_player: playing the selection at byte {position}")
            if not self.selection[0] <= position <= self.selection[1]:
                self.fail(f"position {position} outside the selection {self.selection}")
            self.finish()

    def finish(self):
        self.timer.stop()
        self.window.close()
        QtWidgets.QApplication.quit()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("file")
    parser.add_argument("--lib-dir", action="append", default=[])
    parser.add_argument("--no-sound", action="store_true", help="play on the no-sound device")
    parser.add_argument("--check", metavar="SHOT.png", help="run unattended, see above")
    args = parser.parse_args()

    # The engine first, global: the display library links it and shares the process's one engine.
    audio = Library(AUDIO_LIBRARY, args.lib_dir, AUDIO_FUNCTIONS, "QuavexAudio_", ctypes.RTLD_GLOBAL)
    display = Library(DISPLAY_LIBRARY, args.lib_dir, DISPLAY_FUNCTIONS, "Quavex_")
    app = QtWidgets.QApplication(sys.argv[:1])
    device = DEVICE_NOSOUND if args.no_sound or args.check else DEVICE_DEFAULT
    if not audio.Init(device):
        error = audio.ErrorGetCode()
        print(f"quavex_player: no sound ({audio.ErrorGetText(error).decode()}), playing silently",
              file=sys.stderr)
        if not audio.Init(DEVICE_NOSOUND):
            sys.exit("quavex_player: the audio engine does not start")
    window = PlayerWindow(audio, display, os.path.abspath(args.file))
    check = Check(window, args.check) if args.check else None
    app.exec()
    window.close()
    audio.Free()
    if check and check.failures:
        for failure in check.failures:
            print("FAIL:", failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
