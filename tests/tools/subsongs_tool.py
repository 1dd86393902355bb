#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""tagwell subsongs: the list from a cue sheet beside the file, from a mix-tag that an independent
ID3 writer (mutagen) put into a user text frame, from the subsong frames after --store, and the
cue sheet that --cue writes."""
import json
import os
import subprocess
import sys
import tempfile

from mutagen.id3 import ID3, TXXX, Encoding

TAGWELL, MAKE_SAMPLE = sys.argv[1], sys.argv[2]

RIPPER_CUE = "\r\n".join([
    'REM GENRE "Ambient"',
    'PERFORMER "The Band"',
    'TITLE "Whole Album"',
    'FILE "song.wav" WAVE',
    '  TRACK 01 AUDIO',
    '    TITLE "First"',
    '    PERFORMER "The Band"',
    '    INDEX 01 00:00:00',
    '  TRACK 02 AUDIO',
    '    TITLE "Caf\xe9"',
    '    PERFORMER "Guest"',
    '    INDEX 00 04:01:00',
    '    INDEX 01 04:03:00',
]) + "\r\n"

MIX_TAG = "\r\n".join([
    "Helium", "#Helium2 MixTag", "<MixTag>",
    "  <Track>", "    <Artist>DJ &amp; Friends</Artist>", "    <Title>Opening</Title>",
    "    <SongLength>180</SongLength>", "  </Track>",
    "  <Track>", "    <Artist>B</Artist>", "    <Title>&eacute;t&eacute;</Title>",
    "    <SongLength>200</SongLength>", "  </Track>",
    "  <Track>", "    <Artist>C</Artist>", "    <Title>Closing</Title>",
    "    <SongLength>240</SongLength>", "  </Track>",
    "</MixTag>",
])


def run(*args, status=0):
    p = subprocess.run([TAGWELL, "subsongs", *args], capture_output=True, text=True)
    assert p.returncode == status, (args, p.returncode, p.stdout, p.stderr)
    return p


def listing(path):
    report = json.loads(run("--json", path).stdout)
    return report, [(s["start_ms"], s["title"], s["artist"]) for s in report["subsongs"]]


def main():
    with tempfile.TemporaryDirectory() as d:
        song = os.path.join(d, "song.mp3")
        subprocess.run([MAKE_SAMPLE, song], check=True)
        # A cue sheet in ISO-8859-1 with a lower-case extension.
        with open(os.path.join(d, "song.cue"), "wb") as f:
            f.write(RIPPER_CUE.encode("latin-1"))
        report, subsongs = listing(song)
        assert report["source"] == "cue" and report["album_title"] == "Whole Album", report
        assert subsongs == [(0, "First", "The Band"), (241000, "Caf\xe9", "Guest")], subsongs
        assert "241000 ms" in run(song).stdout

        # --store writes the frames; without the cue sheet they are the source.
        run("--store", song)
        os.remove(os.path.join(d, "song.cue"))
        report, again = listing(song)
        assert report["source"] == "frames" and again == subsongs, report
        assert str(ID3(song)["TIT2"]) == "Sample song"  # the tag stays readable elsewhere

        # --cue writes the sheet beside the file.
        run("--cue", song)
        with open(os.path.join(d, "song.CUE"), "rb") as f:
            written = f.read().decode("latin-1").split("\r\n")
        assert written[2] == 'FILE "song.mp3" MP3' and written[3] == "  TRACK 01 AUDIO", written
        assert written[10] == "    INDEX 01 04:01:00", written

        # A mix-tag written by mutagen: the text is the frame's first string.
        mix = os.path.join(d, "mix.mp3")
        subprocess.run([MAKE_SAMPLE, mix], check=True)
        tags = ID3(mix)
        tags.add(TXXX(encoding=Encoding.UTF16, desc=MIX_TAG, text=["mix"]))
        tags.save(mix)
        report, subsongs = listing(mix)
        assert report["source"] == "mix-tag", report
        assert subsongs == [(0, "Opening", "DJ & Friends"), (180000, "\xe9t\xe9", "B"), (380000, "Closing", "C")], subsongs

        # A broken cue sheet is an error; a file without any source has no subsongs.
        bare = os.path.join(d, "bare.mp3")
        with open(os.path.join(d, "bare.Cue"), "w") as f:
            f.write("  TRACK 01 AUDIO\n")
        subprocess.run([MAKE_SAMPLE, bare], check=True)
        assert "cue" in run(bare, status=1).stderr
        os.remove(os.path.join(d, "bare.Cue"))
        report, subsongs = listing(bare)
        assert report["source"] == "none" and subsongs == [], report
        run("--cue", bare, status=1)
    print("tagwell subsongs: ok")


if __name__ == "__main__":
    main()
