#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Tags written by tagwell read back in mutagen, and saving never changes the audio.

Usage: save_interop.py TAGWELL

An MP3 made with lame is tagged with `tagwell set` (ID3v2.3 and ID3v2.4), unsynchronised and
with a compressed frame (`unsync`, `compress`), grown past its padding (a rewrite) and stripped
(`remove`). After every step mutagen must read the same frames and texts and mpg123 must decode
the same samples as from the untagged file. Also checks `dump`, `crc` and `remove --v1/--all`.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

from mutagen.id3 import ID3, TIT2
from mutagen.id3._id3v1 import MakeID3v1

TAGWELL = sys.argv[1]
FAILURES = []


def check(what, got, want):
    if got != want:
        FAILURES.append(f"{what}: got {got!r}, want {want!r}")


def tagwell(*args, status=0):
    run = subprocess.run([TAGWELL, *args], capture_output=True, text=True)
    if run.returncode != status:
        FAILURES.append(f"tagwell {' '.join(args)}: status {run.returncode}, stderr {run.stderr!r}")
    return run.stdout


def samples(path):
    return subprocess.run(["mpg123", "-q", "-s", path], capture_output=True, check=True).stdout


def frames_of(path):
    info = json.loads(tagwell("info", "--json", path))
    return {f["id"]: f for f in info["id3v2"]["frames"]}


def syncsafe(raw):
    value = 0
    for b in raw:
        value = (value << 7) | (b & 0x7F)
    return value


def frame_area(path):
    """The bytes of the frames of a plain tag (header to padding)."""
    with open(path, "rb") as f:
        data = f.read()
    version, size = data[3], syncsafe(data[6:10])
    pos = 10
    while pos + 10 <= 10 + size and data[pos:pos + 4].isalnum():
        raw = data[pos + 4:pos + 8]
        length = int.from_bytes(raw, "big") if version == 3 else syncsafe(raw)
        pos += 10 + length
    return data[10:pos]


def raw_frames(path):
    """Frame identifier to its raw format flags byte (version 2.4, plain frame area)."""
    with open(path, "rb") as f:
        data = f.read()
    size = syncsafe(data[6:10])
    flags, pos = {}, 10
    while pos + 10 <= 10 + size and data[pos:pos + 4].isalnum():
        length = syncsafe(data[pos + 4:pos + 8])
        flags[data[pos:pos + 4].decode()] = data[pos + 9]
        pos += 10 + length
    return flags


TEXTS = {"TIT2": "Title \u00ff\u00ff with false syncs", "TPE1": "Artist \u00e9\u263a",
         "TALB": "Album " + "\u00ff" * 40}


def main():
    work = tempfile.mkdtemp()
    try:
        wav, mp3 = os.path.join(work, "a.wav"), os.path.join(work, "a.mp3")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "2", "sine", "440", "sine", "660"],
                       check=True)
        subprocess.run(["lame", "--quiet", "-b", "128", wav, mp3], check=True)
        with open(mp3, "rb") as f:
            untagged = f.read()
        reference = samples(mp3)

        for version in (3, 4):
            song = os.path.join(work, f"v2{version}.mp3")
            shutil.copy(mp3, song)
            tagwell("set", song, *sum((["--text", f"{k}={v}"] for k, v in TEXTS.items()), []),
                    *(["--v24"] if version == 4 else []))
            tagwell("compress", song, "TALB")
            tagwell("unsync", song, "TIT2")
            with open(song, "rb") as f:
                head = f.read(10)
            check(f"v2.{version} header version", head[3], version)
            if version == 3:  # version 2.3 knows unsynchronisation only for the whole tag
                check("v2.3 header unsynchronisation bit", head[5] & 0x80, 0x80)
            else:
                check("v2.4 TIT2 unsynchronisation flag", raw_frames(song)["TIT2"] & 0x02, 0x02)
            check(f"v2.{version} TALB compressed", frames_of(song)["TALB"]["flags"]["compressed"], True)
            tags = ID3(song)
            check(f"v2.{version} mutagen version", tags.version[:2], (2, version))
            for frame_id, text in TEXTS.items():
                check(f"v2.{version} {frame_id}", str(tags.get(frame_id)), text)
            check(f"v2.{version} samples after in-place saves", samples(song) == reference, True)

            # Growing past the padding rewrites the file; the audio must come through unchanged.
            long_text = "long " * 2000
            tagwell("set", song, "--text", f"TCOM={long_text}")
            tags = ID3(song)
            check(f"v2.{version} TCOM after rewrite", str(tags.get("TCOM")), long_text)
            check(f"v2.{version} TIT2 after rewrite", str(tags.get("TIT2")), TEXTS["TIT2"])
            check(f"v2.{version} samples after rewrite", samples(song) == reference, True)

            tagwell("decompress", song, "TALB")
            tagwell("deunsync", song, "TIT2")
            check(f"v2.{version} TALB after decompress", str(ID3(song).get("TALB")), TEXTS["TALB"])

            # A plain tag: the CRC covers the frame bytes as they stand in the file.
            if version == 4:
                tagwell("deunsync", song, "TIT2", status=1)
            crc_song = os.path.join(work, "crc.mp3")
            shutil.copy(mp3, crc_song)
            tagwell("set", crc_song, "--text", "TIT2=crc", "--text", "TPE1=\u00ff", *(["--v24"] if version == 4 else []))
            crc = json.loads(tagwell("crc", "--json", crc_song))["crc32"]
            check(f"v2.{version} crc", crc, zlib.crc32(frame_area(crc_song)))

            with open(song, "rb") as f:
                data = f.read()
            size = syncsafe(data[6:10])
            with open(song, "rb") as f:
                tagged = f.read()
            tagwell("remove", song)
            with open(song, "rb") as f:
                check(f"v2.{version} remove leaves the audio", f.read() == tagged[10 + size:], True)
            check(f"v2.{version} samples after remove", samples(song) == reference, True)

        # dump: two lines for a 20-byte payload, the second with 4 bytes and 12 blank columns.
        song = os.path.join(work, "dump.mp3")
        shutil.copy(mp3, song)
        tags = ID3()
        tags.add(TIT2(encoding=0, text="abcdefghijklmnopq\u00ff"))
        tags.save(song, v2_version=4)
        dump = tagwell("dump", song, "TIT2").splitlines()
        check("dump lines", dump, ["0000000: 00 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F  _abcdefghijklmno",
                                   "0000016: 70 71 FF 00" + "   " * 12 + "  pq__"])
        check("dump json", json.loads(tagwell("dump", "--json", song, "0"))["dump"], dump)
        tagwell("dump", song, "TPE1", status=1)

        # remove --v1 and --all (the ID3v1 record comes from mutagen).
        with open(song, "ab") as f:
            f.write(MakeID3v1({"TIT2": TIT2(text=["v1 title"])}))
        tagwell("remove", "--v1", song)
        tags = ID3(song)
        check("remove --v1 keeps ID3v2", str(tags.get("TIT2")), "abcdefghijklmnopq\u00ff")
        with open(song, "ab") as f:
            f.write(MakeID3v1({"TIT2": TIT2(text=["v1 title"])}))
        tagwell("remove", "--all", song)
        with open(song, "rb") as f:
            check("remove --all leaves the audio", f.read(), untagged)
        tagwell("set", song, "--text", "TXXX=x", status=2)
        tagwell("set", os.path.join(work, "missing.mp3"), "--text", "TIT2=x", status=1)
    finally:
        shutil.rmtree(work)
    for failure in FAILURES:
        print("FAIL", failure)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
