#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""tagwell waveform: the cache of a sox/lame MP3, stored in its tag (twice: still one frame, audio
intact) and drawn as a PNG."""
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

TAGWELL = sys.argv[1]


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def sesc_frames(path):
    info = json.loads(run(TAGWELL, "info", "--json", path).splitlines()[0])
    return [f for f in (info["id3v2"] or {"frames": []})["frames"] if f["id"] == "SESC"]


def png_rows(data):
    """The RGB rows of a PNG with filter type 0 on every row, as tagwell writes it."""
    width, height = struct.unpack(">II", data[16:24])
    idat, at = b"", 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    return [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def main():
    with tempfile.TemporaryDirectory() as d:
        wav, mp3, png = (os.path.join(d, n) for n in ("a.wav", "a.mp3", "a.png"))
        subprocess.run(["sox", "-r", "44100", "-c", "2", "-n", wav, "synth", "6", "pluck", "C3", "pluck", "E4",
                        "fade", "0", "6", "3"], check=True)
        subprocess.run(["lame", "--quiet", "-V", "4", wav, mp3], check=True)
        audio_bytes = open(mp3, "rb").read()

        out = run(TAGWELL, "waveform", "--png", png, mp3)
        assert "1034 bytes (517 points)" in out, out
        data = open(png, "rb").read()
        assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:8]
        width, height = struct.unpack(">II", data[16:24])
        assert (width, height) == (1200, 257), (width, height)
        assert zlib.crc32(data[12:29]) == struct.unpack(">I", data[29:33])[0]

        # The first channel grows up from the middle line, the second down from it: a signal on
        # the left channel only draws above the line only.
        left, left_png = os.path.join(d, "left.wav"), os.path.join(d, "left.png")
        subprocess.run(["sox", "-r", "44100", "-c", "2", "-n", left, "synth", "6", "sine", "200", "sine", "0",
                        "remix", "1", "2v0"], check=True)
        run(TAGWELL, "waveform", "--png", left_png, left)
        rows = png_rows(open(left_png, "rb").read())
        up, down = bytes((90, 170, 250)), bytes((250, 160, 70))
        pixels = lambda row_range, colour: sum(rows[y][x:x + 3] == colour for y in row_range
                                               for x in range(0, len(rows[y]), 3))
        assert pixels(range(0, 128), up) > 1200 * 10, pixels(range(0, 128), up)
        assert pixels(range(129, 257), down) == 0

        assert not sesc_frames(mp3)
        # The second --store finds the stored waveform current and leaves the file as it is;
        # --force stores it again, still as one frame.
        for options, said in ((["--store"], "stored in frame SESC"), (["--store"], "is current (517 points)"),
                              (["--store", "--force"], "stored in frame SESC")):
            before = open(mp3, "rb").read()
            out = run(TAGWELL, "waveform", *options, mp3)
            assert said in out, (options, out)
            if "current" in said:
                assert open(mp3, "rb").read() == before
            frames = sesc_frames(mp3)
            assert len(frames) == 1, frames
            assert frames[0]["flags"]["compressed"], frames
        # The audio after the new tag is untouched, and the file still decodes to the same cache.
        assert open(mp3, "rb").read().endswith(audio_bytes)
        assert "1034 bytes (517 points)" in run(TAGWELL, "waveform", mp3)

        bad = subprocess.run([TAGWELL, "waveform", os.path.join(d, "missing.mp3")], capture_output=True, text=True)
        assert bad.returncode == 1 and "missing.mp3" in bad.stderr, bad
        usage = subprocess.run([TAGWELL, "waveform", "--png"], capture_output=True, text=True)
        assert usage.returncode == 2, usage
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
