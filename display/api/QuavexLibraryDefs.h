/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * QuavexLibrary: the flat interface of the waveform display library (libQuavexLibrary.so.1).
 *
 * Shared by the library and its hosts; C (C11) and C++ compile it. A host creates a display
 * component inside one of its windows, opens an audio file into the component's stream slot,
 * renders from a timer, calls the view, selection, playback and export functions, and finally
 * closes the slot and frees the component. Link with `pkg-config --libs quavexlibrary` (CMake:
 * find_package(QuavexLibrary), target QuavexLibrary::QuavexLibrary), or load the library at run
 * time by its soname (QUAVEX_LIBRARY_FILE) and bind the 23 functions by name with dlsym; the
 * QUAVEX_FN_* types below are the pointer types to bind to, QUAVEX_EXPORT_NAMES their names.
 *
 * A whole host, in order:
 *
 *     QuavexAudio_Init(QUAVEXAUDIO_DEVICE_DEFAULT);       // the host starts the audio engine
 *     TQuavexHandle h = Quavex_Create(window);           // inside the host's (mapped) window
 *     TQuavexSettings s;
 *     Quavex_GetSettings(h, &s);                         // change fields, then apply them all
 *     s.FollowCursor = QUAVEX_TRUE;
 *     Quavex_SetSettings(h, &s);
 *     Quavex_Open(h, name, 0, QUAVEX_STREAM_PRESCAN);    // UTF-16 name, slot 0; returns at once
 *     Quavex_SetActiveIndex(h, 0);
 *     every 33 ms:    Quavex_Render(h, 0);               // draws, and handles the window's events
 *     on a resize:    Quavex_ReAlign(h, window);
 *     as asked:       Quavex_Zoom, Quavex_ShowAll, Quavex_SelectAll, Quavex_PlaySelection, ...
 *     Quavex_Close(h, 0);                                // Quavex_Free does not close the slot
 *     Quavex_Free(h);
 *     QuavexAudio_Free();
 *
 * examples/quavex_host.c (in the libquavexlibrary-dev package's documentation folder) is such a
 * host on a plain X11 window, examples/quavex_player.py one in Python.
 *
 * Parameter forms:
 *   handle          TQuavexHandle, the value Quavex_Create returned; valid until Quavex_Free.
 *                   Opaque and pointer-sized, but no address: a host never dereferences it.
 *                   No value is handed out twice in a process, so a freed handle stays dead
 *                   even after later Quavex_Create calls.
 *   window          QuavexWindow, the native window id: an X11 window id (Window of Xlib,
 *                   xcb_window_t, QWidget::winId(), GDK_WINDOW_XID in GTK)
 *   stream index    int32_t, a slot number. A component has exactly one slot, index 0 (see
 *                   "Slots"); any other index gets the failure value and touches nothing.
 *   byte position   int64_t, bytes of the decoded stream: sample frames x channels x 2 (16-bit
 *                   samples) or x 4 (QUAVEXAUDIO_SAMPLE_FLOAT). 0 is the stream's start, the
 *                   slot's length (Quavex_GetStreamLength) its end. QuavexAudio_ChannelBytes2Seconds
 *                   and QuavexAudio_ChannelSeconds2Bytes on the slot's channel convert to seconds.
 *   audio flags     uint32_t "BASSFlags", the audio engine's stream-creation flags
 *                   (QUAVEXAUDIO_STREAM_PRESCAN, QUAVEXAUDIO_SAMPLE_FLOAT of QuavexAudio.h),
 *                   handed on unchanged to the engine when the slot's channel is made
 *   text            QuavexText, a zero-terminated UTF-16 string (native byte order, uint16_t
 *                   units); the library copies it, a host may free it when the call returns.
 *                   File names are converted to UTF-8 for the file system; see "File names".
 *   Boolean arg     QuavexBool, 0 false, any other value true
 *
 * Results (three conventions side by side; each function's comment names its own):
 *   status          int32_t, QUAVEX_DONE (0) done, QUAVEX_FAILED (1) failed or no handle:
 *                   Quavex_Open, _Render, _Free, _Close, _SetSettings, _GetSettings,
 *                   _GetSelectionPosition, _StreamSaveWAV, _StreamSaveWAV32, _Clear, _Zoom,
 *                   _ShowAll, _SelectAll, _PlaySelection
 *   Boolean         QuavexBool, QUAVEX_TRUE (-1, all bits set) or QUAVEX_FALSE (0): test it with
 *                   `!= 0`, never `== 1`. Quavex_ReAlign, _Play, _Pause, _AddSubsong,
 *                   _SetActiveIndex
 *   plain number    the value, 0 on failure or for no handle: Quavex_GetStreamLength (int64_t),
 *                   _GetProgress (int32_t), _GetBASSChannel (uint32_t); Quavex_Create gives a
 *                   handle, NULL on failure
 *
 * Every function first checks its handle: NULL, a value Quavex_Create never returned, or a
 * handle already freed gives the failure value and does nothing. A stream index outside the
 * component's slot list does the same. No function lets an error (a C++ exception) reach the
 * caller. The component's own error messages (a WAV export that fails, a waveform that cannot be
 * computed) appear as message boxes over the host's window unless SuppressErrors is set.
 *
 * Opening is asynchronous. Quavex_Open returns at once with QUAVEX_DONE; the file is read and its
 * waveform computed in the library's worker thread (CacheSampleInSeparateThread, on by default;
 * off, Quavex_Open decodes the whole file before it returns). The slot is ready when
 * Quavex_GetStreamLength gives more than 0 and Quavex_GetBASSChannel a channel: a host keeps
 * calling Quavex_Render (which takes the worker's result in) and polls either. Meanwhile
 * Quavex_GetProgress gives the work done in percent. A waveform stored in the file's tag (the
 * "SESC" frame, WriteSESC) makes opening immediate.
 *
 * A file that cannot be read: Quavex_Open returns QUAVEX_DONE for it too, by design (the slot is
 * opened whatever the file holds and shows an empty waveform). A host learns of the failure from
 * the slot: Quavex_GetStreamLength stays 0 and Quavex_GetBASSChannel 0 once Quavex_GetProgress is
 * back at 0 (or after a time the host chooses); the error message box says why, unless
 * SuppressErrors is set.
 *
 * Slots: a component has one stream slot, index 0, for its whole life (BaseStreamCount is stored
 * and reported but does not add slots). A host that shows several files at once creates one
 * component per file, each in a window of its own; opening another file into slot 0 replaces the
 * one shown.
 *
 * Threads: every function must be called on the thread that called Quavex_Create and runs the
 * hosting window's event loop; no function is safe to call from another thread, and none calls
 * back into the host from another thread (the worker thread and the audio engine's
 * synchronisations hand their results to that thread, taken in by Quavex_Render and the other
 * calls). Several components may live on that thread.
 *
 * Windows and toolkits: the component is a Qt window embedded into the host's window as a child
 * (X11 reparenting), sized to fill it; Quavex_ReAlign sizes it again. Only X11 window ids are
 * taken. In a Wayland session both the host's window and the library run on XWayland: set
 * QT_QPA_PLATFORM=xcb in the process's environment before any Qt object or Quavex_Create (a Qt
 * host: qputenv("QT_QPA_PLATFORM", "xcb") before its QApplication; the application object the
 * library makes for a non-Qt host reads it too), and a GTK host also GDK_BACKEND=x11. A host that is not a Qt program (plain Xlib or XCB, GTK, SDL, a
 * Python or other language runtime) may call Quavex_Create before any Qt application object
 * exists: the library then makes one on the calling thread and handles the component's window
 * events whenever the host calls in, so a host renders from its timer even while nothing changes.
 * A Qt host keeps its own QApplication and event loop, which the library uses. The window must be
 * mapped (shown) before Quavex_Create.
 *
 * File names: UTF-16, zero-terminated. From C, a literal: (QuavexText)u"song.mp3" (C11 <uchar.h>
 * char16_t); a UTF-8 string at run time: see utf16_from_utf8 in examples/quavex_host.c, or
 * iconv(3) to "UTF-16LE". From Python (ctypes; wchar_t is 32 bits on Linux, so not c_wchar_p):
 *     name = ctypes.create_string_buffer(path.encode("utf-16-le") + b"\0\0")
 * and pass name (argument type ctypes.c_void_p).
 *
 * Names that stand for the audio engine: the display plays through this project's audio engine
 * (QuavexAudio.h, libquavexaudio.so.1), which takes the place of the BASS library the interface
 * was first written against. "BASSFlags" are the engine's stream-creation flags; a "BASS
 * channel" (Quavex_GetBASSChannel) is a QuavexAudioHandle of that engine; the settings field
 * "Direct3D9" holds the display's shared render system (an OpenGL context owner), not a Direct3D
 * object. The host initialises and frees the audio engine itself (QuavexAudio_Init before the
 * first Quavex_Open, QuavexAudio_Free after the last Quavex_Free; or audio::Init and audio::Free
 * of AudioBackend.h) and may play, pause, seek and read a slot's channel there; the channel
 * belongs to the slot, which frees it (Quavex_Close): a host never frees it.
 */
#ifndef QUAVEX_LIBRARY_DEFS_H
#define QUAVEX_LIBRARY_DEFS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QUAVEX_EXPORT __attribute__((visibility("default")))
#else
#define QUAVEX_EXPORT
#endif

/* No export lets an exception out: to C++ callers they are noexcept. */
#ifdef __cplusplus
#define QUAVEX_NOEXCEPT noexcept
#else
#define QUAVEX_NOEXCEPT
#endif

/* The version of the interface this header declares (the library's version): major.minor.patch,
   and as one number for comparisons, e.g. #if QUAVEX_LIBRARY_VERSION >= QUAVEX_MAKE_VERSION(1, 1, 0).
   The major number is the soname's: it changes when a function or the settings record changes
   incompatibly. */
#define QUAVEX_LIBRARY_VERSION_MAJOR 1
#define QUAVEX_LIBRARY_VERSION_MINOR 0
#define QUAVEX_LIBRARY_VERSION_PATCH 0
#define QUAVEX_LIBRARY_VERSION_STRING "1.0.0"
#define QUAVEX_MAKE_VERSION(major, minor, patch) (((major) << 16) | ((minor) << 8) | (patch))
#define QUAVEX_LIBRARY_VERSION \
    QUAVEX_MAKE_VERSION(QUAVEX_LIBRARY_VERSION_MAJOR, QUAVEX_LIBRARY_VERSION_MINOR, QUAVEX_LIBRARY_VERSION_PATCH)

/* The file name a host loads: the library's soname, which the runtime package installs (the
   unversioned name is the development package's link for the linker). */
#define QUAVEX_LIBRARY_FILE "libQuavexLibrary.so.1"

/* Status results. */
#define QUAVEX_DONE 0
#define QUAVEX_FAILED 1
/* Boolean results (and what the settings record holds for its Boolean fields). */
#define QUAVEX_TRUE (-1)
#define QUAVEX_FALSE 0

/* The audio engine's pre-scan flag (QUAVEXAUDIO_STREAM_PRESCAN): the whole file is scanned when
   its channel is made, for its exact length and exact seeking; what a host usually passes to
   Quavex_Open. */
#define QUAVEX_STREAM_PRESCAN 0x20000u

typedef void* TQuavexHandle;
typedef uintptr_t QuavexWindow;
typedef const uint16_t* QuavexText;
typedef int32_t QuavexBool;
typedef uint32_t QuavexColor; /* 0x00BBGGRR, red in the low byte */

/*
 * The settings record: 144 bytes, natural alignment, little-endian. Quavex_GetSettings fills every
 * field and leaves the two padding gaps (offsets 4 and 44) as they were; Quavex_SetSettings reads
 * the fields (never the padding) and applies them all. Boolean fields read any non-zero value as
 * true and are written as -1 or 0.
 *
 * Colours are QuavexColor, 0x00BBGGRR (red in the low byte). The defaults are those a new
 * component reports.
 *
 * Direct3D9 is the component's shared render system (the object every slot's drawing device is
 * made from). Quavex_GetSettings writes it as it is, without taking a reference (NULL while none
 * exists); Quavex_SetSettings makes the given one the component's, taking a reference on it and
 * releasing the old one; NULL releases the component's. A value that did not come from
 * Quavex_GetSettings of a live component is refused (status 1, nothing applied). Handing back
 * what Quavex_GetSettings gave changes nothing.
 */
typedef struct TQuavexSettings {
    QuavexBool AllowSelect;                 /*   0: Boolean, default on: the left and right mouse buttons set the selection start and end */
    uint8_t Padding0[4];                    /*   4, padding */
    int64_t SampleResolution;               /*   8: waveform cache bytes drawn at most (two per 512 sample frames); above it,
                                               bytes are skipped. Default 300000 */
    QuavexColor SampleUpColor;              /*  16: colour of the first channel's half (upper), default 0x00BB00 (green) */
    QuavexColor SampleDownColor;            /*  20: colour of the second channel's half (lower), default 0xBB0000 (blue) */
    QuavexColor SampleBackColor;            /*  24: background of the waveform, default 0 (black) */
    QuavexColor SampleFFTTopColor;          /*  28: spectrum colour at its top, default 0x0000FF (red) */
    QuavexColor SampleFFTBottomColor;       /*  32: spectrum colour at its bottom, default 0x00FFFF (yellow) */
    QuavexBool SampleAnim;                  /*  36: Boolean, default on: start-up turn on open, animated Zoom and ShowAll */
    QuavexBool SampleFFT;                   /*  40: Boolean, default on: the playing spectrum is drawn */
    uint8_t Padding1[4];                    /*  44, padding */
    int64_t BaseStreamCount;                /*  48: slots to create; stored and reported only: a component has one slot
                                               (see "Slots"). Default 1 */
    int64_t SelectionRepeat;                /*  56: how many times Quavex_PlaySelection plays the selection, default 3 */
    QuavexBool WriteSESC;                   /*  64: Boolean, default off: store a computed waveform in the file's ID3v2 tag
                                               ("SESC" frame), so that the next opening is immediate */
    QuavexBool AlwaysWriteSESC;             /*  68: Boolean, default off: with WriteSESC, also give a file without an ID3v2
                                               tag one to hold it */
    QuavexBool WriteSubsongs;               /*  72: Boolean, default off: subsongs added or moved are written to the tag */
    int32_t ScrollBarHeight;                /*  76: pixels, height of the scroll bar under the waveform, default 10 */
    double SampleAmplitude;                 /*  80: vertical magnification of the waveform, default 1.0 (kept as a 32-bit
                                               float; setting it also sets the shown slot's) */
    QuavexBool AutoReInit;                  /*  88: Boolean, default on: the drawing device is made again when the component
                                               is resized (also by Quavex_ReAlign) */
    QuavexBool ShowSubsongs;                /*  92: Boolean, default on: subsong markers are drawn and can be dragged */
    QuavexBool SuppressErrors;              /*  96: Boolean, default off: the component's error message boxes are not shown
                                               (a failure to make the drawing device still is) */
    QuavexBool FollowCursor;                /* 100: Boolean, default off: the view scrolls along with the playing position */
    QuavexColor Panel3DColor;               /* 104: colour of the panel behind the waveform, default the Qt style's window colour */
    QuavexBool UpdateSelectionPlayOnMove;   /* 108: Boolean, default on: setting the selection end with the right
                                               button moves the end where selection playback stops */
    QuavexBool CacheSampleInSeparateThread; /* 112: Boolean, default on: the waveform is computed in the worker thread
                                               and Quavex_Open returns at once; off, Quavex_Open decodes first */
    QuavexBool SampleScroll;                /* 116: Boolean, default off: the view scrolls through the stream while it plays */
    QuavexBool AllowQuickPlay;              /* 120: Boolean, default on: the middle button plays from the pointer, space
                                               pauses and resumes */
    QuavexBool AllowWheelZoom;              /* 124: Boolean, default on: the mouse wheel zooms (x 1.15 a notch in, x 0.85 out) */
    QuavexBool ShowCursor;                  /* 128: Boolean, default on: the playing position is drawn */
    QuavexBool AllowAmplitudeChangeWithKey; /* 132: Boolean, default off: keypad + and - change SampleAmplitude by 0.2 */
    void* Direct3D9;                        /* 136: the shared render system (see above); NULL until the component first draws */
} TQuavexSettings;

#ifdef __cplusplus
#define QUAVEX_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define QUAVEX_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

QUAVEX_STATIC_ASSERT(sizeof(void*) == 8, "the interface is 64-bit");
QUAVEX_STATIC_ASSERT(sizeof(TQuavexSettings) == 144, "TQuavexSettings is 144 bytes");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AllowSelect) == 0, "AllowSelect at 0");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, Padding0) == 4, "padding at 4");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleResolution) == 8, "SampleResolution at 8");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleUpColor) == 16, "SampleUpColor at 16");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleDownColor) == 20, "SampleDownColor at 20");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleBackColor) == 24, "SampleBackColor at 24");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleFFTTopColor) == 28, "SampleFFTTopColor at 28");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleFFTBottomColor) == 32, "SampleFFTBottomColor at 32");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleAnim) == 36, "SampleAnim at 36");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleFFT) == 40, "SampleFFT at 40");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, Padding1) == 44, "padding at 44");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, BaseStreamCount) == 48, "BaseStreamCount at 48");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SelectionRepeat) == 56, "SelectionRepeat at 56");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, WriteSESC) == 64, "WriteSESC at 64");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AlwaysWriteSESC) == 68, "AlwaysWriteSESC at 68");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, WriteSubsongs) == 72, "WriteSubsongs at 72");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, ScrollBarHeight) == 76, "ScrollBarHeight at 76");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleAmplitude) == 80, "SampleAmplitude at 80");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AutoReInit) == 88, "AutoReInit at 88");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, ShowSubsongs) == 92, "ShowSubsongs at 92");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SuppressErrors) == 96, "SuppressErrors at 96");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, FollowCursor) == 100, "FollowCursor at 100");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, Panel3DColor) == 104, "Panel3DColor at 104");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, UpdateSelectionPlayOnMove) == 108, "UpdateSelectionPlayOnMove at 108");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, CacheSampleInSeparateThread) == 112, "CacheSampleInSeparateThread at 112");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleScroll) == 116, "SampleScroll at 116");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AllowQuickPlay) == 120, "AllowQuickPlay at 120");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AllowWheelZoom) == 124, "AllowWheelZoom at 124");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, ShowCursor) == 128, "ShowCursor at 128");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AllowAmplitudeChangeWithKey) == 132, "AllowAmplitudeChangeWithKey at 132");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, Direct3D9) == 136, "Direct3D9 at 136");

/* Function types, one per export, in the order hosts bind them. */
typedef TQuavexHandle (*QUAVEX_FN_Create)(QuavexWindow ParentWindow);
typedef int32_t (*QUAVEX_FN_Open)(TQuavexHandle Handle, QuavexText FileName, int32_t Index, uint32_t BASSFlags);
typedef int32_t (*QUAVEX_FN_Render)(TQuavexHandle Handle, int32_t Index);
typedef int32_t (*QUAVEX_FN_Free)(TQuavexHandle Handle);
typedef int32_t (*QUAVEX_FN_Close)(TQuavexHandle Handle, uint32_t Index);
typedef int32_t (*QUAVEX_FN_SetSettings)(TQuavexHandle Handle, const TQuavexSettings* Settings);
typedef int32_t (*QUAVEX_FN_GetSettings)(TQuavexHandle Handle, TQuavexSettings* Settings);
typedef int32_t (*QUAVEX_FN_GetSelectionPosition)(TQuavexHandle Handle, int32_t Index, int64_t* StartPos, int64_t* EndPos);
typedef int32_t (*QUAVEX_FN_StreamSaveWAV)(TQuavexHandle Handle, QuavexText OutFileName, int64_t StartPos, int64_t EndPos);
typedef int32_t (*QUAVEX_FN_StreamSaveWAV32)(TQuavexHandle Handle, QuavexText OutFileName, int64_t StartPos, int64_t EndPos);
typedef int32_t (*QUAVEX_FN_Clear)(TQuavexHandle Handle);
typedef int32_t (*QUAVEX_FN_Zoom)(TQuavexHandle Handle);
typedef int32_t (*QUAVEX_FN_ShowAll)(TQuavexHandle Handle);
typedef int32_t (*QUAVEX_FN_SelectAll)(TQuavexHandle Handle);
typedef int32_t (*QUAVEX_FN_PlaySelection)(TQuavexHandle Handle);
typedef int64_t (*QUAVEX_FN_GetStreamLength)(TQuavexHandle Handle, int32_t Index);
typedef QuavexBool (*QUAVEX_FN_ReAlign)(TQuavexHandle Handle, QuavexWindow ParentWindow);
typedef int32_t (*QUAVEX_FN_GetProgress)(TQuavexHandle Handle);
typedef QuavexBool (*QUAVEX_FN_Play)(TQuavexHandle Handle, int32_t Index, int64_t StartPos, int64_t EndPos, QuavexBool FadeIn);
typedef QuavexBool (*QUAVEX_FN_Pause)(TQuavexHandle Handle, int32_t Index);
typedef uint32_t (*QUAVEX_FN_GetBASSChannel)(TQuavexHandle Handle, int32_t Index);
typedef QuavexBool (*QUAVEX_FN_AddSubsong)(TQuavexHandle Handle, int32_t Index, QuavexText Artist, QuavexText Title, QuavexText AlbumTitle);
typedef QuavexBool (*QUAVEX_FN_SetActiveIndex)(TQuavexHandle Handle, int32_t Index);

/* The exports themselves, for hosts that link the library directly, each with its contract.
   All: on the thread of Quavex_Create only; a bad handle or slot index gets the failure value. */
/* Makes a display component filling the host's window ParentWindow (mapped, see "Windows and
   toolkits") and returns its handle; NULL when the window cannot take it. The component starts
   with the default settings and an empty slot 0. Free it with Quavex_Free. Result: handle. */
QUAVEX_EXPORT TQuavexHandle Quavex_Create(QuavexWindow ParentWindow) QUAVEX_NOEXCEPT;
/* Opens the audio file FileName (UTF-16, see "File names"; MPEG audio, WAV, AIFF, FLAC, Ogg or
   tracker music) into slot Index (0), replacing what the slot held; BASSFlags go to the audio
   engine (QUAVEX_STREAM_PRESCAN usually). The waveform is computed asynchronously: see "Opening
   is asynchronous". Result: status; QUAVEX_DONE also for a file that cannot be read (see "A file
   that cannot be read"), QUAVEX_FAILED only for a bad handle or index. */
QUAVEX_EXPORT int32_t Quavex_Open(TQuavexHandle Handle, QuavexText FileName, int32_t Index, uint32_t BASSFlags) QUAVEX_NOEXCEPT;
/* Makes slot Index the shown one and draws a frame of it (waveform, selection, subsong markers,
   playing position, spectrum), and takes in the window's events and the worker's results. Call
   it from a timer, every 33 ms for smooth playback, also while nothing plays. Result: status. */
QUAVEX_EXPORT int32_t Quavex_Render(TQuavexHandle Handle, int32_t Index) QUAVEX_NOEXCEPT;
/* Frees the component and its window; the handle is dead afterwards (a second Quavex_Free gives
   QUAVEX_FAILED). Close the slot first (Quavex_Close): Quavex_Free does not. It also releases a
   handle whose component went with the host's window. Result: status. */
QUAVEX_EXPORT int32_t Quavex_Free(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
/* Closes slot Index: stops and frees its channel (Quavex_GetBASSChannel's handle is dead
   afterwards), drops its waveform and subsongs; the slot can be opened again. Result: status. */
QUAVEX_EXPORT int32_t Quavex_Close(TQuavexHandle Handle, uint32_t Index) QUAVEX_NOEXCEPT;
/* Applies every field of *Settings (see TQuavexSettings): read the record with
   Quavex_GetSettings, change fields, hand it back. Result: status; QUAVEX_FAILED for a NULL
   record or a Direct3D9 value that did not come from Quavex_GetSettings (nothing applied then). */
QUAVEX_EXPORT int32_t Quavex_SetSettings(TQuavexHandle Handle, const TQuavexSettings* Settings) QUAVEX_NOEXCEPT;
/* Fills *Settings with the component's settings. Result: status. */
QUAVEX_EXPORT int32_t Quavex_GetSettings(TQuavexHandle Handle, TQuavexSettings* Settings) QUAVEX_NOEXCEPT;
/* Writes slot Index's selection, in bytes, to *StartPos and *EndPos (0 <= start <= end <=
   length; 0 and 0 before the slot is ready, 0 and the length once it is). Result: status;
   QUAVEX_FAILED for a NULL pointer. */
QUAVEX_EXPORT int32_t Quavex_GetSelectionPosition(TQuavexHandle Handle, int32_t Index, int64_t* StartPos, int64_t* EndPos) QUAVEX_NOEXCEPT;
/* Saves the bytes StartPos to EndPos of slot 0 (always slot 0) as a 16-bit PCM WAV file named
   OutFileName (UTF-16), replacing it; pass the selection for "save the selection". Runs inside the
   call; Quavex_GetProgress shows its percent to event handlers meanwhile. Result: status;
   QUAVEX_FAILED when slot 0 has no stream to read, the start cannot be reached, or the file
   cannot be written (a message box says why unless SuppressErrors). */
QUAVEX_EXPORT int32_t Quavex_StreamSaveWAV(TQuavexHandle Handle, QuavexText OutFileName, int64_t StartPos, int64_t EndPos) QUAVEX_NOEXCEPT;
/* As Quavex_StreamSaveWAV, as a 32-bit float WAV file. Result: status. */
QUAVEX_EXPORT int32_t Quavex_StreamSaveWAV32(TQuavexHandle Handle, QuavexText OutFileName, int64_t StartPos, int64_t EndPos) QUAVEX_NOEXCEPT;
/* Clears the shown slot's drawing to SampleBackColor (until the next Quavex_Render). Result:
   status. */
QUAVEX_EXPORT int32_t Quavex_Clear(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
/* Zooms the view to the selection of the shown slot: the selection then fills the width
   (animated over 20 frames inside the call with SampleAnim). Nothing changes when the whole
   stream is selected. Result: status. */
QUAVEX_EXPORT int32_t Quavex_Zoom(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
/* Returns the view to the whole stream (zoom 1, animated over 9 frames with SampleAnim).
   Result: status. */
QUAVEX_EXPORT int32_t Quavex_ShowAll(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
/* Selects the whole shown stream (0 to its length); shown by the next Quavex_Render. Result:
   status. */
QUAVEX_EXPORT int32_t Quavex_SelectAll(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
/* Plays the shown slot's selection from its start, SelectionRepeat times, then stops at its
   end. Result: status (QUAVEX_DONE also when the slot has nothing to play). */
QUAVEX_EXPORT int32_t Quavex_PlaySelection(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
/* The length of slot Index in bytes (see "byte position"): 0 while it is opening, for a file
   that cannot be read, and for a bad handle or index. Result: plain number. */
QUAVEX_EXPORT int64_t Quavex_GetStreamLength(TQuavexHandle Handle, int32_t Index) QUAVEX_NOEXCEPT;
/* Sizes the component to fill ParentWindow again (call it whenever the host's window changes
   size) and, with AutoReInit, makes the drawing device again for the new size. Result: Boolean;
   false for a bad handle or a window whose size cannot be read (0 or not a window). */
QUAVEX_EXPORT QuavexBool Quavex_ReAlign(TQuavexHandle Handle, QuavexWindow ParentWindow) QUAVEX_NOEXCEPT;
/* The work in progress, in percent (0 to 100): computing the waveform of an opening file, or a
   WAV export; 0 when nothing runs or for a bad handle. Result: plain number. */
QUAVEX_EXPORT int32_t Quavex_GetProgress(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
/* Plays slot Index from byte StartPos; StartPos -1 resumes a paused slot where it stopped (on a
   slot that is not paused, -1 plays from where the channel is). EndPos is informational only:
   playback does not stop there (Quavex_PlaySelection stops at the selection end). FadeIn non-zero
   fades the volume in over one second. Result: Boolean, true when playback started or resumed;
   false while the slot has no channel (still opening, or unreadable). */
QUAVEX_EXPORT QuavexBool Quavex_Play(TQuavexHandle Handle, int32_t Index, int64_t StartPos, int64_t EndPos, QuavexBool FadeIn) QUAVEX_NOEXCEPT;
/* Pauses slot Index when it plays, resumes it when it is paused. Result: Boolean, the success of
   the engine call. */
QUAVEX_EXPORT QuavexBool Quavex_Pause(TQuavexHandle Handle, int32_t Index) QUAVEX_NOEXCEPT;
/* The audio engine's channel that plays slot Index (a QuavexAudioHandle of QuavexAudio.h), 0
   while the slot is opening, for an unreadable file, or a bad handle or index. The host may play,
   pause, seek, set the volume of and read positions from it there; the slot frees it. Result:
   plain number. */
QUAVEX_EXPORT uint32_t Quavex_GetBASSChannel(TQuavexHandle Handle, int32_t Index) QUAVEX_NOEXCEPT;
/* Adds a subsong with the three texts (UTF-16, NULL for empty) starting at slot Index's
   selection start, in milliseconds; the first one added also adds one at 0 with the same texts.
   Nothing is added while the selection starts at byte 0 or at the end. The list is written to
   the file's tag only with WriteSubsongs. Result: Boolean; true also when nothing was added. */
QUAVEX_EXPORT QuavexBool Quavex_AddSubsong(TQuavexHandle Handle, int32_t Index, QuavexText Artist, QuavexText Title, QuavexText AlbumTitle) QUAVEX_NOEXCEPT;
/* Makes slot Index (0) the shown one; -1 shows none. Result: Boolean, false for a bad handle or
   index. */
QUAVEX_EXPORT QuavexBool Quavex_SetActiveIndex(TQuavexHandle Handle, int32_t Index) QUAVEX_NOEXCEPT;

/* The 23 names in binding order. */
#define QUAVEX_EXPORT_COUNT 23
#define QUAVEX_EXPORT_NAMES                                                                    \
    "Quavex_Create", "Quavex_Open", "Quavex_Render", "Quavex_Free", "Quavex_Close",            \
        "Quavex_SetSettings", "Quavex_GetSettings", "Quavex_GetSelectionPosition",             \
        "Quavex_StreamSaveWAV", "Quavex_StreamSaveWAV32", "Quavex_Clear", "Quavex_Zoom",        \
        "Quavex_ShowAll", "Quavex_SelectAll", "Quavex_PlaySelection", "Quavex_GetStreamLength", \
        "Quavex_ReAlign", "Quavex_GetProgress", "Quavex_Play", "Quavex_Pause",                  \
        "Quavex_GetBASSChannel", "Quavex_AddSubsong", "Quavex_SetActiveIndex"

#ifdef __cplusplus
}
#endif

#endif /* QUAVEX_LIBRARY_DEFS_H */
