#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""tagwell against two other tag implementations, mutagen and eyeD3, both ways.

Usage: interop_peers.py TAGWELL

1. Every `tagwell set` option, in a new ID3v2.3 and a new ID3v2.4 tag: mutagen and eyeD3 read
   back what was set (eyeD3 where it reads the frame: it keeps no second value of a text frame
   and reads no TDAT of ID3v2.3, its own included).
2. mutagen and eyeD3 write tags of every frame kind they know, in both versions: `tagwell info
   --json` shows each frame whole, with the values they wrote.
"""
import json
import logging
import os
import subprocess
import sys
import tempfile

import eyed3
import eyed3.id3
from mutagen.id3 import (COMM, ETCO, GEOB, ID3, MCDI, OWNE, PCNT, POPM, PRIV, SYLT, TCON, TDRC, TIPL, TIT2,
                         TPE1, TXXX, UFID, USER, USLT, WXXX)
from mutagen.id3._id3v1 import ParseID3v1

TAGWELL = sys.argv[1]
FAILURES = []
logging.getLogger("eyed3").setLevel(logging.ERROR)


def check(what, ours, theirs):
    if ours != theirs:
        FAILURES.append(f"{what}: expected {theirs!r}, got {ours!r}")


def silent_mp3(path):
    frame = b"\xff\xfb\x90\x64" + b"\x00" * 413
    with open(path, "wb") as f:
        f.write(frame * 38)


def tagwell(*args):
    return subprocess.run([TAGWELL, *args], capture_output=True)


def info(path):
    out = tagwell("info", "--json", path)
    return json.loads(out.stdout)


PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 4

# (set arguments, {version: (what mutagen reads, what eyeD3 reads)}); a reader is a function of
# the loaded tags giving the value, compared with the value beside it. None: that peer does not
# read the frame (see the module's comment).
SET_CASES = [
    (["--text", "TIT2=Gr\u00fc\u00dfe \u65e5\u672c"],
     lambda m: m["TIT2"].text, ["Gr\u00fc\u00dfe \u65e5\u672c"], lambda e: e.title, "Gr\u00fc\u00dfe \u65e5\u672c", None),
    (["--text", "TPE1=Alice", "--text", "TPE1=Bob"],
     lambda m: m["TPE1"].text, {4: ["Alice", "Bob"], 3: ["Alice/Bob"]},
     lambda e: e.artist, {4: None, 3: "Alice/Bob"}, None),
    (["--language", "deu", "--description", "Notiz", "--comment", "Kommentar \u00e4"],
     lambda m: m["COMM:Notiz:deu"].text, ["Kommentar \u00e4"],
     lambda e: e.comments.get("Notiz", b"deu").text, "Kommentar \u00e4", None),
    (["--description", "Verse", "--lyrics", "One\nTwo"],
     lambda m: m["USLT:Verse:eng"].text, "One\nTwo", lambda e: e.lyrics.get("Verse").text, "One\nTwo", None),
    (["--description", "Home", "--url", "https://example.com/?a=b"],
     lambda m: m["WXXX:Home"].url, "https://example.com/?a=b",
     lambda e: e.user_url_frames.get("Home").url, "https://example.com/?a=b", None),
    (["--picture-type", "4", "--description", "Back", "--picture", "PICTURE"],
     lambda m: (m["APIC:Back"].mime, int(m["APIC:Back"].type), m["APIC:Back"].data), ("image/png", 4, PNG),
     lambda e: (e.images[0].mime_type, e.images[0].picture_type, e.images[0].image_data), ("image/png", 4, PNG), None),
    (["--recording-time", "2019-02-03T10:11"],
     lambda m: str(m["TDRC"].text[0]), {4: "2019-02-03 10:11", 3: "2019-02-03 10:11:00"},
     lambda e: str(e.recording_date), {4: "2019-02-03T10:11", 3: "2019"}, "2019-02-03T10:11"),
    (["--recording-time", "2019-02-03"],
     lambda m: str(m["TDRC"].text[0]), "2019-02-03", lambda e: str(e.recording_date), {4: "2019-02-03", 3: "2019"},
     "2019-02-03"),
    (["--recording-time", "2019"],
     lambda m: str(m["TDRC"].text[0]), "2019", lambda e: str(e.recording_date), "2019", "2019"),
    (["--recording-time", "2019-02"],
     lambda m: str(m["TDRC"].text[0]), {4: "2019-02", 3: "2019"}, lambda e: str(e.recording_date),
     {4: "2019-02", 3: "2019"}, {4: "2019-02", 3: "2019"}),
    (["--length", "5000"], lambda m: +m["TLEN"], 5000, None, None, None),
    (["--play-count", "4294967295"], lambda m: m["PCNT"].count, 4294967295, lambda e: e.play_count, 4294967295, None),
]

# ID3v1 edits: (set arguments, {field: value} as mutagen reads the record, eyeD3's genre name).
V1_CASES = [
    (["--v1-title", "Title", "--v1-artist", "Artist", "--v1-track", "7"],
     {"TIT2": "Title", "TPE1": "Artist", "TRCK": "7", "TCON": None}, None),
    (["--v1-genre", "hip-hop", "--v1-year", "1999"], {"TCON": "Hip-Hop", "TDRC": "1999"}, "Hip-Hop"),
    (["--v1-genre", "17"], {"TCON": "Rock"}, "Rock"),
]


def per_version(value, version):
    return value[version] if isinstance(value, dict) else value


def tagwell_writes(tmp):
    picture = os.path.join(tmp, "picture.png")
    with open(picture, "wb") as f:
        f.write(PNG)
    for version in (3, 4):
        for n, (args, mutagen_read, mutagen_value, eyed3_read, eyed3_value, shown_time) in enumerate(SET_CASES):
            label = f"v2.{version} set {' '.join(args)}"
            path = os.path.join(tmp, f"set-{version}-{n}.mp3")
            silent_mp3(path)
            args = [picture if a == "PICTURE" else a for a in args]
            out = tagwell("set", path, *(["--v24"] if version == 4 else []), *args)
            if out.returncode != 0:
                FAILURES.append(f"{label}: status {out.returncode} {out.stderr!r}")
                continue
            tags = ID3(path)
            check(f"{label}: version", tags.version[:2], (2, version))
            try:
                check(f"{label}: mutagen", mutagen_read(tags), per_version(mutagen_value, version))
            except KeyError as e:
                FAILURES.append(f"{label}: mutagen finds no {e}")
            wanted = per_version(eyed3_value, version)
            if eyed3_read and wanted is not None:
                try:
                    check(f"{label}: eyeD3", eyed3_read(eyed3.load(path).tag), wanted)
                except AttributeError as e:
                    FAILURES.append(f"{label}: eyeD3 finds nothing ({e})")
            if shown_time:
                check(f"{label}: tagwell's recording time", info(path)["id3v2"].get("recording_time"),
                      per_version(shown_time, version))
            if version == 3:
                check(f"{label}: no ID3v2.4 frame in ID3v2.3", [f for f in tags.unknown_frames], [])
                ids = {f["id"] for f in info(path)["id3v2"]["frames"]}
                check(f"{label}: TDRC in ID3v2.3", "TDRC" in ids, False)
    for n, (args, fields, genre) in enumerate(V1_CASES):
        label = f"set {' '.join(args)}"
        path = os.path.join(tmp, f"v1-{n}.mp3")
        silent_mp3(path)
        out = tagwell("set", path, *args)
        check(f"{label}: status", out.returncode, 0)
        with open(path, "rb") as f:
            f.seek(-128, os.SEEK_END)
            record = f.read(128)
        theirs = ParseID3v1(record)
        for key, value in fields.items():
            read = None if key not in theirs else theirs[key].genres[0] if key == "TCON" else str(theirs[key])
            check(f"{label}: mutagen {key}", read, value)
        if genre is None:
            check(f"{label}: genre byte of a new tag", record[127], 255)
        tag = eyed3.id3.Tag()
        tag.parse(path, eyed3.id3.ID3_V1)
        check(f"{label}: eyeD3 genre", tag.genre.name if tag.genre else None, genre)


JPEG = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(range(256)) * 3


def mutagen_frames(version):
    encoding = 3 if version == 4 else 1
    frames = [
        TIT2(encoding=encoding, text=["Title \u00e9"]),
        TXXX(encoding=encoding, desc="CATALOG", text=["AB-1", "AB-2"] if version == 4 else ["AB-1"]),
        POPM(email="someone@example.com", rating=196, count=2 ** 40 + 5),
        UFID(owner="http://musicbrainz.org", data=b"8f2c-11aa"),
        PRIV(owner="WM/MediaClassPrimaryID", data=bytes(range(40))),
        GEOB(encoding=encoding, mime="text/plain", filename="notes.txt", desc="Notes", data=b"hello world"),
        USER(encoding=encoding, lang="eng", text="Use it well"),
        SYLT(encoding=encoding, lang="eng", format=2, type=1, desc="Words", text=[("one", 1000), ("two", 2500)]),
        MCDI(data=bytes(range(20))),
        TCON(encoding=encoding, text=["(17)(RX)Rocking", "32"] if version == 4 else ["(17)(RX)Rocking"]),
        PCNT(count=2 ** 36 + 1),
        ETCO(format=2, events=[(3, 1500), (4, 90000)]),
        OWNE(encoding=encoding, price="EUR9.99", date="20190203", seller="Shop \u00e9"),
        COMM(encoding=encoding, lang="eng", desc="", text=["Comment"]),
    ]
    if version == 4:
        frames += [TPE1(encoding=encoding, text=["Alice", "Bob"]), TDRC(encoding=encoding, text=["2019-02"]),
                   TIPL(encoding=encoding, people=[["producer", "Carol"], ["mix", "Dan"]])]
    return frames


def expected_fields(frame):
    """The members tagwell shows for a mutagen frame."""
    fid = frame.FrameID
    if fid == "TXXX":
        return {"description": frame.desc, "values": list(frame.text)}
    if fid == "POPM":
        return {"email": frame.email, "rating": frame.rating, "play_count": frame.count}
    if fid == "UFID":
        return {"owner": frame.owner, "identifier": frame.data.decode()}
    if fid == "PRIV":
        return {"owner": frame.owner, "data_size": len(frame.data), "data_hex": frame.data.hex()}
    if fid == "GEOB":
        return {"mime_type": frame.mime, "filename": frame.filename, "description": frame.desc,
                "object_size": len(frame.data), "object_hex": frame.data.hex()}
    if fid == "USER":
        return {"language": frame.lang, "text": frame.text}
    if fid == "SYLT":
        return {"language": frame.lang, "timestamp_format": int(frame.format), "content_type": int(frame.type),
                "description": frame.desc, "lines": [{"time": t, "text": s} for s, t in frame.text]}
    if fid == "MCDI":
        return {"data_size": len(frame.data), "data_hex": frame.data.hex()}
    if fid == "TCON":
        return {"values": list(frame.text), "genres": [g for v in frame.text for g in TCON(text=[v]).genres]}
    if fid == "PCNT":
        return {"play_count": frame.count}
    if fid == "ETCO":
        return {"timestamp_format": int(frame.format), "events": [{"type": t, "time": s} for t, s in frame.events]}
    if fid == "OWNE":
        return {"price": frame.price, "date": frame.date, "seller": frame.seller}
    if fid == "COMM":
        return {"language": frame.lang, "description": frame.desc, "text": frame.text[0]}
    if fid == "TIPL":
        return {"values": [s for pair in frame.people for s in pair]}
    return {"values": [str(t) for t in frame.text]}


def shown(frames, fid):
    return [f for f in frames if f["id"] == fid]


def mutagen_writes(tmp):
    for version in (3, 4):
        path = os.path.join(tmp, f"mutagen-{version}.mp3")
        silent_mp3(path)
        tags = ID3()
        for frame in mutagen_frames(version):
            tags.add(frame)
        tags.save(path, v2_version=version, v1=0)
        report = info(path)
        frames = report["id3v2"]["frames"]
        check(f"mutagen v2.{version}: frames shown", sorted(f["id"] for f in frames),
              sorted(f.FrameID for f in ID3(path, translate=False).values()))
        check(f"mutagen v2.{version}: indexes", [f["index"] for f in frames], list(range(len(frames))))
        for frame in ID3(path, translate=False).values():
            ours = shown(frames, frame.FrameID)[0]
            for key, value in expected_fields(frame).items():
                check(f"mutagen v2.{version} {frame.FrameID} {key}", ours.get(key), value)
        if version == 4:
            check("mutagen v2.4 TDRC as given", report["id3v2"].get("recording_time"), "2019-02")
        text = tagwell("info", path).stdout.decode()
        check(f"mutagen v2.{version}: text shows the genre names", "(Rock, Remix, Rocking" in text, True)


def eyed3_writes(tmp):
    for version in ((2, 3, 0), (2, 4, 0)):
        label = f"eyeD3 v{version[0]}.{version[1]}"
        path = os.path.join(tmp, f"eyed3-{version[1]}.mp3")
        silent_mp3(path)
        tag = eyed3.id3.Tag()
        tag.title = "Title \u00e9"
        tag.artist = "Artist"
        tag.genre = "Jazz"
        tag.recording_date = eyed3.core.Date(2019, 2, 3)
        tag.play_count = 2 ** 33
        tag.user_text_frames.set("Value \u00e4", "KEY")
        tag.popularities.set(b"me@example.com", 255, 12)
        tag.unique_file_ids.set(b"abc-123", b"http://example.org")
        tag.objects.set(b"object bytes", "application/x-test", "An object", "obj.bin")
        tag.privates.set(b"\x01\x02\x03", b"owner.example")
        tag.terms_of_use = "Be nice"
        tag.cd_id = bytes(range(12))
        tag.comments.set("A comment", "desc")
        tag.images.set(3, JPEG, "image/jpeg", "Front")
        tag.save(path, version=version)
        frames = info(path)["id3v2"]["frames"]
        by_id = {f["id"]: f for f in frames}
        wanted = {
            "TIT2": {"values": ["Title \u00e9"]},
            "TPE1": {"values": ["Artist"]},
            "TCON": {"genres": ["Jazz"]},
            "PCNT": {"play_count": 2 ** 33},
            "TXXX": {"description": "KEY", "values": ["Value \u00e4"]},
            "POPM": {"email": "me@example.com", "rating": 255, "play_count": 12},
            "UFID": {"owner": "http://example.org", "identifier": "abc-123"},
            "GEOB": {"mime_type": "application/x-test", "filename": "obj.bin", "description": "An object",
                     "object_size": 12},
            "PRIV": {"owner": "owner.example", "data_hex": "010203"},
            "USER": {"text": "Be nice"},
            "MCDI": {"data_size": 12},
            "COMM": {"description": "desc", "text": "A comment"},
            "APIC": {"mime_type": "image/jpeg", "picture_type": 3, "description": "Front", "picture_size": len(JPEG)},
        }
        for fid, fields in wanted.items():
            if fid not in by_id:
                FAILURES.append(f"{label}: no {fid} shown")
                continue
            for key, value in fields.items():
                check(f"{label} {fid} {key}", by_id[fid].get(key), value)
        time_ids = ("TYER", "TDAT") if version[1] == 3 else ("TDRC",)
        check(f"{label}: recording time", info(path)["id3v2"].get("recording_time"), "2019-02-03")
        check(f"{label}: time frames", all(t in by_id for t in time_ids), True)


with tempfile.TemporaryDirectory() as tmp:
    tagwell_writes(tmp)
    mutagen_writes(tmp)
    eyed3_writes(tmp)

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
