#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Comment, lyrics, URL, picture, time and counter frames and the ID3v1 tag against mutagen.

Usage: interop_content_mutagen.py TAGWELL WRITE_CONTENT_TAGS

1. mutagen tags files (ID3v2.4 with all four text encodings, ID3v2.3, and an ID3v1.1 record);
   `tagwell info --json` must show the values mutagen reads, and `tagwell extract-pictures`
   must give back the exact image bytes.
2. The tag library writes a file (WRITE_CONTENT_TAGS), and `tagwell set` edits one; mutagen must
   read the values they wrote.
"""
import json
import os
import subprocess
import sys
import tempfile

from mutagen.id3 import (APIC, COMM, ID3, PCNT, TALB, TCON, TDRC, TIT2, TLEN, TPE1, TRCK, USLT,
                         WOAR, WXXX)
from mutagen.id3._id3v1 import MakeID3v1, ParseID3v1

TAGWELL, WRITER = sys.argv[1], sys.argv[2]
FAILURES = []


def check(what, ours, theirs):
    if ours != theirs:
        FAILURES.append(f"{what}: tagwell {ours!r}, mutagen {theirs!r}")


def silent_mp3(path):
    frame = b"\xff\xfb\x90\x64" + b"\x00" * 413
    with open(path, "wb") as f:
        f.write(frame * 38)


JPEG = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(range(256)) * 20
PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(255, -1, -1)) * 3


def mutagen_frames(version):
    """Frames in the encodings a v2.3 (0, 1) or v2.4 (0 to 3) tag may hold."""
    encodings = [0, 1, 2, 3] if version == 4 else [0, 1, 1, 1]
    return [
        COMM(encoding=encodings[0], lang="eng", desc="", text=["Plain comment"]),
        COMM(encoding=encodings[1], lang="deu", desc="Notiz", text=["Gr\u00fc\u00dfe aus K\u00f6ln"]),
        COMM(encoding=encodings[2], lang="fra", desc="Remarque \u00e9t\u00e9", text=["C'est l'\u00e9t\u00e9"]),
        COMM(encoding=encodings[3], lang="jpn", desc="\u8aac\u660e", text=["\u65e5\u672c\u8a9e \U0001F3B5"]),
        USLT(encoding=encodings[1], lang="eng", desc="Verse", text="First line\nSecond line"),
        USLT(encoding=encodings[3], lang="spa", desc="", text="Letra \u00f1"),
        WXXX(encoding=encodings[1], desc="Home page", url="https://example.com/a?b=c"),
        WXXX(encoding=encodings[3], desc="Shop \u00e9", url="http://shop.example/"),
        WOAR(url="https://artist.example/"),
        APIC(encoding=encodings[1], mime="image/jpeg", type=3, desc="Front", data=JPEG),
        APIC(encoding=encodings[3], mime="image/png", type=4, desc="R\u00fcckseite", data=PNG),
        APIC(encoding=encodings[0], mime="image/png", type=17, desc="", data=PNG[:100]),
        TDRC(encoding=encodings[3], text=["2012-02-10T10:13:50"]),
        TLEN(encoding=0, text=["960"]),
        PCNT(count=1000),
    ]


def append_id3v1(path):
    record = MakeID3v1({
        "TIT2": TIT2(text=["Title v1"]), "TPE1": TPE1(text=["Artist v1"]), "TALB": TALB(text=["Album v1"]),
        "TDRC": TDRC(text=["1999"]), "COMM": COMM(text=["v1 comment \u00e9"]),
        "TRCK": TRCK(text=["7"]), "TCON": TCON(text=["Jazz"])})
    with open(path, "ab") as f:
        f.write(record)


def mutagen_time(frame):
    """mutagen shows a time stamp with a space where the frame holds a T."""
    return frame.text[0].get_text().replace(" ", "T")


def info(path):
    out = subprocess.run([TAGWELL, "info", "--json", path], check=True, capture_output=True)
    return json.loads(out.stdout)


def compare_v2(path, report, label):
    tags = ID3(path, translate=False)
    frames = report["id3v2"]["frames"]
    seen = set()
    for f in frames:
        fid = f["id"]
        if fid in ("COMM", "USLT"):
            key = f"{fid}:{f['description']}:{f['language']}"
            seen.add(key)
            if key not in tags:
                FAILURES.append(f"{label}: mutagen has no {key}")
                continue
            theirs = tags[key].text[0] if fid == "COMM" else tags[key].text
            check(f"{label} {key} text", f["text"], theirs)
        elif fid == "WXXX":
            key = f"WXXX:{f['description']}"
            seen.add(key)
            check(f"{label} {key} url", f.get("url"), tags[key].url if key in tags else None)
        elif fid == "WOAR":
            seen.add("WOAR:" + f.get("url", ""))
            check(f"{label} WOAR url", f.get("url"), tags.getall("WOAR")[0].url)
        elif fid == "APIC":
            key = f"APIC:{f['description']}"
            seen.add(key)
            pic = tags.get(key)
            check(f"{label} {key}", (f.get("mime_type"), f.get("picture_type"), f.get("picture_size")),
                  (pic.mime, int(pic.type), len(pic.data)) if pic else None)
        elif fid in ("TDRC", "TLEN", "TYER"):
            seen.add(fid)
            check(f"{label} {fid} text", f["text"], mutagen_time(tags[fid]) if fid == "TDRC" else str(tags[fid]))
            if fid == "TDRC":
                check(f"{label} TDRC time", f.get("recording_time"), mutagen_time(tags["TDRC"]))
            if fid == "TLEN":
                check(f"{label} TLEN ms", f.get("length_ms"), +tags["TLEN"])
        elif fid == "PCNT":
            seen.add("PCNT")
            check(f"{label} PCNT", f.get("play_count"), tags["PCNT"].count)
    # mutagen adds the ID3v1 comment to what it reads as "COMM:ID3v1 Comment:eng".
    wanted = {k for k in tags.keys() if k[:4] in ("COMM", "USLT", "WXXX", "WOAR", "APIC", "TDRC", "TLEN", "PCNT")
              and k != "COMM:ID3v1 Comment:eng"}
    check(f"{label} frames shown", sorted(seen), sorted(wanted))
    return tags


def compare_v1(path, report, label):
    with open(path, "rb") as f:
        f.seek(-128, os.SEEK_END)
        theirs = ParseID3v1(f.read(128))
    ours = report["id3v1"]
    if ours is None:
        FAILURES.append(f"{label}: no ID3v1 tag shown")
        return
    check(f"{label} v1 title", ours["title"], str(theirs["TIT2"]))
    check(f"{label} v1 artist", ours["artist"], str(theirs["TPE1"]))
    check(f"{label} v1 album", ours["album"], str(theirs["TALB"]))
    check(f"{label} v1 year", ours["year"], str(theirs["TDRC"]))
    check(f"{label} v1 comment", ours["comment"], theirs["COMM"].text[0])
    check(f"{label} v1 track", ours["track"], +theirs["TRCK"])
    check(f"{label} v1 genre", ours["genre"], theirs["TCON"].genres[0])
    check(f"{label} v1 version", ours["version"], "1.1")


def check_extract(path, tags, report, tmp, label):
    out = os.path.join(tmp, "pictures-" + label)
    os.mkdir(out)
    subprocess.run([TAGWELL, "extract-pictures", path, out], check=True, capture_output=True)
    ours = sorted(open(os.path.join(out, n), "rb").read() for n in os.listdir(out))
    theirs = sorted(p.data for p in tags.getall("APIC"))
    check(f"{label} extracted picture bytes", [len(b) for b in ours], [len(b) for b in theirs])
    if ours != theirs:
        FAILURES.append(f"{label}: extracted pictures differ from mutagen's")
    names = sorted(os.listdir(out))
    extension = {"image/jpeg": "jpg", "image/png": "png"}
    mimes = [f["mime_type"] for f in report["id3v2"]["frames"] if f["id"] == "APIC"]
    check(f"{label} picture names", names, sorted(f"picture-{n + 1}.{extension[m]}" for n, m in enumerate(mimes)))


def mutagen_writes(tmp):
    for version in (4, 3):
        label = f"v2.{version}"
        path = os.path.join(tmp, f"mutagen-{version}.mp3")
        silent_mp3(path)
        tags = ID3()
        for frame in mutagen_frames(version):
            tags.add(frame)
        tags.save(path, v2_version=version, v1=0)
        append_id3v1(path)
        report = info(path)
        check(f"{label} version", report["id3v2"]["version"], f"2.{version}.0")
        tags = compare_v2(path, report, label)
        compare_v1(path, report, label)
        check_extract(path, tags, report, tmp, label)


def library_writes(tmp):
    path = os.path.join(tmp, "library.mp3")
    subprocess.run([WRITER, path], check=True)
    tags = ID3(path, translate=False)
    check("written TIT2", str(tags["TIT2"]), "Content test")
    check("written COMM eng", tags["COMM::eng"].text, ["Plain comment"])
    check("written COMM deu", tags["COMM:Notiz:deu"].text, ["Gr\u00fc\u00dfe aus K\u00f6ln"])
    check("written COMM jpn", tags["COMM:\u8aac\u660e:jpn"].text,
          ["\u65e5\u672c\u8a9e\u306e\u30b3\u30e1\u30f3\u30c8 \U0001F3B5"])
    check("written USLT", tags["USLT:Verse:eng"].text, "First line\nSecond line")
    check("written WXXX", tags["WXXX:Home page"].url, "https://example.com/a?b=c")
    front, back = tags["APIC:Front"], tags["APIC:Back"]
    check("written APIC front", (front.mime, int(front.type), len(front.data), front.data[:4]),
          ("image/jpeg", 3, 3000, b"\xff\xd8\xff\xe0"))
    check("written APIC back", (back.mime, int(back.type), len(back.data), back.data[:4]),
          ("image/png", 4, 500, b"\x89PNG"))
    check("written TDRC", mutagen_time(tags["TDRC"]), "2012-02-10T10:13:50")
    check("written TLEN", +tags["TLEN"], 960)
    check("written PCNT", tags["PCNT"].count, 1000)
    check("written unknown frames", tags.unknown_frames, [])
    with open(path, "rb") as f:
        f.seek(-128, os.SEEK_END)
        v1 = ParseID3v1(f.read(128))
    check("written v1", (str(v1["TIT2"]), str(v1["TPE1"]), str(v1["TALB"]), str(v1["TDRC"]),
                         v1["COMM"].text[0], +v1["TRCK"], v1["TCON"].genres[0]),
          ("Content test", "Tagmoor", "Interop", "2012", "ID3v1 comment", 7, "Jazz"))


def set_writes(tmp):
    path = os.path.join(tmp, "set.mp3")
    silent_mp3(path)
    cover = os.path.join(tmp, "cover.jpg")
    with open(cover, "wb") as f:
        f.write(JPEG)
    back = os.path.join(tmp, "back.png")
    with open(back, "wb") as f:
        f.write(PNG)
    subprocess.run([TAGWELL, "set", path, "--v24", "--text", "TIT2=Set test",
                    "--comment", "Plain", "--language", "deu", "--description", "Notiz", "--comment", "\u00dcber",
                    "--lyrics", "Zeile", "--description", "Home", "--url", "https://example.com/",
                    "--description", "", "--picture", cover, "--picture-type", "4", "--description", "R\u00fcck",
                    "--picture", back, "--recording-time", "2004-07-03T01:02:03", "--length", "1234",
                    "--play-count", "42", "--v1-title", "V1 title", "--v1-artist", "V1 artist",
                    "--v1-album", "V1 album", "--v1-year", "2004", "--v1-comment", "V1 comment",
                    "--v1-genre", "Jazz", "--v1-track", "9"], check=True)
    # Setting a comment of the same language and description again replaces it.
    subprocess.run([TAGWELL, "set", path, "--comment", "Plain again"], check=True)
    tags = ID3(path, translate=False)
    check("set TIT2", str(tags["TIT2"]), "Set test")
    check("set comments", sorted((c.lang, c.desc, c.text[0]) for c in tags.getall("COMM")),
          [("deu", "Notiz", "\u00dcber"), ("eng", "", "Plain again"), ("eng", "ID3v1 Comment", "V1 comment")])
    check("set USLT", tags["USLT:Notiz:deu"].text, "Zeile")
    check("set WXXX", tags["WXXX:Home"].url, "https://example.com/")
    check("set APIC front", (tags["APIC:"].mime, int(tags["APIC:"].type), tags["APIC:"].data), ("image/jpeg", 3, JPEG))
    pic = tags["APIC:R\u00fcck"]
    check("set APIC back", (pic.mime, int(pic.type), pic.data), ("image/png", 4, PNG))
    check("set TDRC", mutagen_time(tags["TDRC"]), "2004-07-03T01:02:03")
    check("set TLEN", +tags["TLEN"], 1234)
    check("set PCNT", tags["PCNT"].count, 42)
    with open(path, "rb") as f:
        f.seek(-128, os.SEEK_END)
        v1 = ParseID3v1(f.read(128))
    check("set v1", (str(v1["TIT2"]), str(v1["TPE1"]), str(v1["TALB"]), str(v1["TDRC"]), v1["COMM"].text[0],
                     +v1["TRCK"], v1["TCON"].genres[0]),
          ("V1 title", "V1 artist", "V1 album", "2004", "V1 comment", 9, "Jazz"))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        mutagen_writes(tmp)
        library_writes(tmp)
        set_writes(tmp)
    for failure in FAILURES:
        print("FAIL", failure)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
