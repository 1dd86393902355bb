#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Everyday edits with tagwell, refereed by mutagen and eyeD3: every new set option in both tag
versions, conversions between ID3v2.3 and 2.4 both ways, copying tags, ID3v1 from ID3v2, kept
file times, export and import (info --json, CSV) byte for byte,
rename (never overwriting, nothing left behind on error) and tags from names, set and remove over many files with options after the names, and a batch set stopped
by Ctrl-C that leaves every file whole (old or new) and no copy behind.

Usage: edit_tool.py TAGWELL
"""
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import eyed3
import mutagen.id3 as id3

TAGWELL = sys.argv[1]
FAILURES = []
eyed3.log.setLevel("ERROR")


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL", what)


def run(*args):
    return subprocess.run([TAGWELL, *args], capture_output=True, timeout=300)


def make_mp3(path):
    wav = path + ".wav"
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "1", wav, "synth", "0.5", "sine", "440"], check=True)
    subprocess.run(["lame", "--quiet", "-b", "64", wav, path], check=True)
    os.remove(wav)


def texts(tags, key):
    return list(tags[key].text) if key in tags else None


def set_options(work, mp3):
    """Each new option, in both versions, read back by mutagen and eyeD3."""
    for version in (3, 4):
        files = [os.path.join(work, "v%d-%d.mp3" % (version, i)) for i in range(3)]
        for f in files:
            shutil.copy(mp3, f)
        args = ["set", *files, "--text", "TIT2=Ünïcode title", "--text", "TPE1=Łukasz", "--track", "auto",
                "--user-text", "MOOD=Ruhig ö", "--user-text", "CATALOG=AB-12", "--rating", "196:me@example.org",
                "--comment", "Fine", "--text", "TALB=Plain"]
        if version == 4:
            args.append("--v24")
        result = run(*args)
        check(result.returncode == 0, "set v2.%d: %r" % (version, result.stderr))
        for i, f in enumerate(files):
            tags = id3.ID3(f)
            check(tags.version[:2] == (2, version), "v2.%d: mutagen version %r" % (version, tags.version))
            expected = {"TIT2": ["Ünïcode title"], "TPE1": ["Łukasz"], "TRCK": ["%d/3" % (i + 1)], "TALB": ["Plain"],
                        "TXXX:MOOD": ["Ruhig ö"], "TXXX:CATALOG": ["AB-12"]}
            for key, value in expected.items():
                check(texts(tags, key) == value, "v2.%d %s: mutagen reads %r" % (version, key, texts(tags, key)))
            popm = tags.getall("POPM")
            check(len(popm) == 1 and popm[0].email == "me@example.org" and popm[0].rating == 196,
                  "v2.%d POPM: %r" % (version, popm))
            # Latin-1 where the text fits, else UTF-16 (2.3) or UTF-8 (2.4).
            check(tags["TALB"].encoding == 0, "v2.%d Latin-1 text: encoding %d" % (version, tags["TALB"].encoding))
            wide = tags["TPE1"].encoding
            check(wide == (1 if version == 3 else 3), "v2.%d wide text: encoding %d" % (version, wide))
            e = eyed3.load(f).tag
            check((e.title, e.artist, e.track_num, e.album) == ("Ünïcode title", "Łukasz", (i + 1, 3), "Plain"),
                  "v2.%d eyeD3 reads %r" % (version, (e.title, e.artist, e.track_num, e.album)))
            check([(t.description, t.text) for t in e.user_text_frames] == [("MOOD", "Ruhig ö"), ("CATALOG", "AB-12")],
                  "v2.%d eyeD3 user text %r" % (version, [(t.description, t.text) for t in e.user_text_frames]))
            check(e.popularities.get(b"me@example.org").rating == 196, "v2.%d eyeD3 rating" % version)
        # --encoding, --delete of one described frame and of all frames of an identifier.
        f = files[0]
        result = run("set", "--encoding", "utf16", "--text", "TALB=Plain", "--delete", "TXXX:MOOD", "--delete", "COMM", f)
        tags = id3.ID3(f)
        check(result.returncode == 0 and tags["TALB"].encoding == 1, "v2.%d --encoding utf16: %r" % (version, result.stderr))
        check(list(tags.keys()).count("TXXX:CATALOG") == 1 and "TXXX:MOOD" not in tags and not tags.getall("COMM"),
              "v2.%d --delete: %r" % (version, sorted(tags.keys())))
        result = run("set", f, "--user-text", "CATALOG=")
        check("TXXX:CATALOG" not in id3.ID3(f), "v2.%d an empty --user-text deletes it" % version)
    # Values refused before any file is touched.
    song = os.path.join(work, "refuse.mp3")
    shutil.copy(mp3, song)
    for args in (["--rating", "256"], ["--rating", "x"], ["--delete", "TOOLONG"], ["--track", "3/x"],
                 ["--user-text", "no-equals"], ["--encoding", "ebcdic"]):
        result = run("set", song, *args)
        check(result.returncode == 2 and result.stderr, "set %s: status %d" % (args, result.returncode))
        with open(song, "rb") as a, open(mp3, "rb") as b:
            check(a.read() == b.read(), "set %s changed the file" % args)


def conversions(work, mp3):
    """mutagen writes each version; tagwell converts; mutagen and eyeD3 read the result."""
    src = os.path.join(work, "conv.mp3")
    shutil.copy(mp3, src)
    tags = id3.ID3()
    tags.add(id3.TIT2(encoding=3, text=["Ταυτότητα"]))
    tags.add(id3.TPE1(encoding=3, text=["Alice", "Bob"]))
    tags.add(id3.TDRC(encoding=3, text=["2019-02-03T04:05"]))
    tags.add(id3.TDOR(encoding=0, text=["1999"]))
    tags.add(id3.TDRL(encoding=0, text=["2020"]))
    tags.add(id3.COMM(encoding=3, lang="eng", desc="ü", text=["Grüße €"]))
    tags.add(id3.APIC(encoding=3, mime="image/png", type=3, desc="Ćover", data=b"\x89PNG fake"))
    tags.save(src, v2_version=4)
    result = run("convert", "--to", "2.3", src)
    out = result.stdout.decode()
    check(result.returncode == 0 and "TDRL dropped" in out, "convert to 2.3: %r %r" % (out, result.stderr))
    t = id3.ID3(src)
    check(t.version[:2] == (2, 3), "converted version %r" % (t.version,))
    with open(src, "rb") as f:
        raw = f.read(t.size + 10)
    for key in (b"TYER", b"TDAT", b"TIME", b"TORY"):
        check(key in raw, "2.3 has %r" % key)
    check(b"TDRC" not in raw and b"TDOR" not in raw and b"TDRL" not in raw, "no 2.4 frames are left in 2.3")
    raw23 = id3.ID3(src, translate=False)
    check([texts(raw23, k) for k in ("TYER", "TDAT", "TIME", "TORY")] == [["2019"], ["0302"], ["0405"], ["1999"]],
          "2.3 date frames %r" % [texts(raw23, k) for k in ("TYER", "TDAT", "TIME", "TORY")])
    t.update_to_v24()  # mutagen's view of the 2.3 frames, for comparing
    check(texts(t, "TIT2") == ["Ταυτότητα"], "2.3 TIT2 %r" % texts(t, "TIT2"))
    check(texts(t, "TPE1") == ["Alice/Bob"] or texts(t, "TPE1") == ["Alice", "Bob"], "2.3 TPE1 %r" % texts(t, "TPE1"))
    check(str(t["TDRC"].text[0]).startswith("2019-02-03 04:05"), "2.3 date %r" % str(t["TDRC"].text[0]))
    check(t["COMM:ü:eng"].text == ["Grüße €"] and t.getall("APIC")[0].desc == "Ćover" and
          t.getall("APIC")[0].data == b"\x89PNG fake", "2.3 comment and picture %r" % t.keys())
    for frame in id3.ID3(src).values():
        check(getattr(frame, "encoding", 0) in (0, 1), "2.3 %s in encoding %r" % (frame.FrameID, frame.encoding))
    e = eyed3.load(src).tag
    check(e.recording_date.year == 2019 and e.title == "Ταυτότητα",
          "eyeD3 reads the 2.3 date %r" % str(e.recording_date))
    # Back to 2.4: the date in one TDRC, the original release time in TDOR, TSIZ dropped.
    with open(src, "rb") as f:
        before = f.read()
    tags23 = id3.ID3(src)
    tags23.add(id3.TSIZ(encoding=0, text=["123"]))
    tags23.save(src, v2_version=3)
    result = run("set", "--v24", "--text", "TALB=Again", src)
    check(result.returncode == 0 and b"converted to ID3v2.4" in result.stderr, "set --v24 converts a 2.3 tag: %r" % result.stderr)
    t = id3.ID3(src)
    check(t.version[:2] == (2, 4) and str(t["TDRC"].text[0]).startswith("2019-02-03 04:05") and str(t["TDOR"].text[0]) == "1999"
          and "TSIZ" not in t and "TYER" not in t and texts(t, "TALB") == ["Again"], "2.4 again: %r" % t.pprint())
    result = run("convert", "--to", "2.4", src)
    check(result.returncode == 0 and b"already" in result.stdout, "a tag of the version asked is skipped")
    del before


def copying(work, mp3):
    src = os.path.join(work, "copy-src.mp3")
    shutil.copy(mp3, src)
    tags = id3.ID3()
    tags.add(id3.TIT2(encoding=3, text=["Copied"]))
    tags.add(id3.TPE1(encoding=1, text=["Artist"]))
    tags.add(id3.APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=b"\xff\xd8\xff" + bytes(range(256)) * 40))
    tags.save(src, v2_version=4)
    plain = os.path.join(work, "copy-plain.mp3")
    shutil.copy(mp3, plain)
    old23 = os.path.join(work, "copy-23.mp3")
    shutil.copy(mp3, old23)
    t = id3.ID3()
    t.add(id3.TALB(encoding=0, text=["Kept"]))
    t.add(id3.TIT2(encoding=0, text=["Replaced"]))
    t.save(old23, v2_version=3)
    result = run("copy", src, plain)
    c = id3.ID3(plain)
    check(result.returncode == 0 and c.version[:2] == (2, 4) and texts(c, "TIT2") == ["Copied"] and
          c.getall("APIC")[0].data == tags.getall("APIC")[0].data, "copy to an untagged file: %r" % result.stderr)
    result = run("copy", "--only", "TIT2,APIC", src, old23)
    c = id3.ID3(old23)
    check(result.returncode == 0 and c.version[:2] == (2, 3) and texts(c, "TIT2") == ["Copied"] and
          texts(c, "TALB") == ["Kept"] and "TPE1" not in c and len(c.getall("APIC")) == 1,
          "copy --only into a 2.3 tag: %r %r" % (result.stderr, c.pprint()))
    check(eyed3.load(old23).tag.title == "Copied", "eyeD3 reads the copy")


def id3v1_and_times(work, mp3):
    song = os.path.join(work, "v1.mp3")
    shutil.copy(mp3, song)
    os.utime(song, ns=(1_000_000_000_123, 1_500_000_000_456))
    result = run("set", song, "--text", "TIT2=Świt nad miastem, a very long title indeed", "--text", "TPE1=Zoë",
                 "--text", "TRCK=7/9", "--text", "TCON=(17)", "--recording-time", "2001-05-06", "--v1-from-v2",
                 "--preserve-times")
    check(result.returncode == 0, "--v1-from-v2: %r" % result.stderr)
    st = os.stat(song)
    check(st.st_mtime_ns == 1_500_000_000_456, "--preserve-times kept the modification time: %d" % st.st_mtime_ns)
    with open(song, "rb") as f:
        f.seek(-128, 2)
        v1 = f.read()
    check(v1[:3] == b"TAG" and v1[3:33] == b"Swit nad miastem, a very long " and v1[33:36] == b"Zo\xeb" and
          v1[93:97] == b"2001" and v1[126] == 7 and v1[127] == 17, "ID3v1 from ID3v2: %r" % v1)
    e = eyed3.load(song)
    check(e.tag.title.startswith("Świt"), "the ID3v2 tag stays first for eyeD3")
    # Without a genre in the ID3v2 tag, a new ID3v1 tag has none (255), not "Other" (12).
    plain = os.path.join(work, "v1-nogenre.mp3")
    shutil.copy(mp3, plain)
    result = run("set", plain, "--text", "TIT2=No genre", "--v1-from-v2")
    with open(plain, "rb") as f:
        f.seek(-128, 2)
        v1 = f.read()
    check(result.returncode == 0 and v1[3:11] == b"No genre" and v1[127] == 255,
          "--v1-from-v2 without a genre: %r %r" % (result.stderr, v1))


def many_files(work, mp3):
    lib = os.path.join(work, "lib")
    os.makedirs(os.path.join(lib, "a"))
    names = [os.path.join(lib, "one.mp3"), os.path.join(lib, "a", "two.mp3")]
    for n in names:
        shutil.copy(mp3, n)
    result = run("set", "-r", lib, "--text", "TPE1=Walked", "-j", "2")
    check(result.returncode == 0 and all(texts(id3.ID3(n), "TPE1") == ["Walked"] for n in names),
          "set -r with options after the folder: %r" % result.stderr)
    result = run("set", names[0], os.path.join(lib, "missing.mp3"), "--text", "TPE1=Y")
    check(result.returncode == 1 and texts(id3.ID3(names[0]), "TPE1") == ["Y"] and b"missing.mp3" in result.stderr,
          "a missing file fails alone: %d %r" % (result.returncode, result.stderr))
    # What an ID3v2.3 tag cannot hold is noted for each file by name, in the file's own output.
    result = run("set", "-j", "2", "--recording-time", "2020-05-06T07:08:09", *names)
    check(result.returncode == 0 and all(("%s: note:" % n).encode() in result.stderr for n in names) and
          all([texts(id3.ID3(n, translate=False), i) for i in ("TYER", "TDAT", "TIME")] ==
              [["2020"], ["0605"], ["0708"]] for n in names),
          "the recording time's note names each file: %r" % result.stderr)
    result = run("remove", "-r", lib)
    check(result.returncode == 0 and all(open(n, "rb").read(3) != b"ID3" for n in names), "remove -r: %r" % result.stderr)


def export_import(work, mp3):
    """info --json and export-csv fed back change no byte; an edited export changes only its field."""
    files = []
    for version in (3, 4):
        f = os.path.join(work, "round-%d.mp3" % version)
        shutil.copy(mp3, f)
        t = id3.ID3()
        t.add(id3.TIT2(encoding=3 if version == 4 else 1, text=["Ünï, \"quoted\""]))
        t.add(id3.TPE1(encoding=0, text=["Artist"]))
        t.add(id3.TXXX(encoding=1, desc="MOOD", text=["calm"]))
        # Frames of several values (joined with "/" by mutagen in ID3v2.3).
        t.add(id3.TCOM(encoding=1, text=["Composer A", "Composer B"]))
        t.add(id3.TXXX(encoding=0, desc="PLACES", text=["Oslo", "Bergen"]))
        t.add(id3.COMM(encoding=1, lang="eng", desc="", text=["line one\nline two"]))
        t.add(id3.WXXX(encoding=0, desc="home", url="https://example.org/"))
        t.add(id3.APIC(encoding=0, mime="image/png", type=3, desc="", data=b"\x89PNG" + bytes(300)))
        t.save(f, v2_version=version)
        files.append(f)
    original = [open(f, "rb").read() for f in files]
    exported = run("info", "--json", *files)
    listing = os.path.join(work, "tags.jsonl")
    with open(listing, "wb") as out:
        out.write(exported.stdout)
    result = run("set", "--from-json", listing)
    check(result.returncode == 0 and [open(f, "rb").read() for f in files] == original,
          "info --json fed back changes nothing: %r" % result.stderr)
    table = os.path.join(work, "tags.csv")
    exported = run("export-csv", *files)
    with open(table, "wb") as out:
        out.write(exported.stdout)
    result = subprocess.run([TAGWELL, "set", "--from-csv", "-"], input=exported.stdout, capture_output=True)
    check(result.returncode == 0 and [open(f, "rb").read() for f in files] == original,
          "export-csv fed back changes nothing: %r" % result.stderr)
    edited = exported.stdout.decode().replace(",Artist,", ',"Another, artist",')
    with open(table, "w") as out:
        out.write(edited)
    result = run("set", "--from-csv", table)
    for f in files:
        t = id3.ID3(f)
        check(result.returncode == 0 and texts(t, "TPE1") == ["Another, artist"] and texts(t, "TIT2") == ['Ünï, "quoted"']
              and t.getall("COMM")[0].text == ["line one\nline two"] and len(t.getall("APIC")) == 1,
              "an edited CSV changes its field only: %r" % t.pprint())
    with open(listing, "w") as out:
        out.write(json.dumps({"file": files[0], "id3v2": {"frames": [{"id": "TALB", "text": "From JSON"},
                                                                     {"id": "TXXX", "description": "MOOD", "value": "lively"}]}}))
    result = run("set", "--from-json", listing)
    t = id3.ID3(files[0])
    check(result.returncode == 0 and texts(t, "TALB") == ["From JSON"] and texts(t, "TXXX:MOOD") == ["lively"],
          "a JSON import sets its fields: %r" % t.pprint())


def renaming(work, mp3):
    """rename never overwrites, leaves nothing behind on error; set --from-name reads names back."""
    d = os.path.join(work, "rename")
    os.makedirs(d)
    template = "{artist}/{album}/{track:02} {title}.mp3"

    def tagged(name, title, artist="AC/DC", album=".Live", track="7/10"):
        path = os.path.join(d, name)
        shutil.copy(mp3, path)
        result = run("set", path, "--text", "TIT2=" + title, "--text", "TPE1=" + artist, "--text", "TALB=" + album,
                     "--text", "TRCK=" + track)
        check(result.returncode == 0, "tagging %s: %r" % (name, result.stderr))
        return path, open(path, "rb").read()

    def tree():
        return sorted(os.path.relpath(os.path.join(r, n), d) for r, ds, fs in os.walk(d) for n in ds + fs)

    a, a_bytes = tagged("a.mp3", "Back?")
    before = tree()
    result = run("rename", "--dry-run", "--to", template, a)
    check(result.returncode == 0 and b"AC_DC/_Live/07 Back_.mp3" in result.stdout and tree() == before,
          "--dry-run shows the rename and does none: %r %r" % (result.stdout, tree()))
    result = run("rename", "--to", template, a)
    target = os.path.join(d, "AC_DC/_Live/07 Back_.mp3")
    check(result.returncode == 0 and not os.path.exists(a) and open(target, "rb").read() == a_bytes,
          "renamed into new folders: %r %r" % (result.stderr, tree()))
    # Two files that get one name, and a name already taken: never overwritten.
    b, b_bytes = tagged("b.mp3", "Back?")
    c, c_bytes = tagged("c.mp3", "Other", track="8")
    e, e_bytes = tagged("e.mp3", "Other", track="8")
    result = run("rename", "--to", template, b, c, e)
    check(result.returncode == 1 and open(b, "rb").read() == b_bytes and open(target, "rb").read() == a_bytes,
          "an existing name is not overwritten: %d %r" % (result.returncode, result.stderr))
    other = os.path.join(d, "AC_DC/_Live/08 Other.mp3")
    check(open(other, "rb").read() == c_bytes and open(e, "rb").read() == e_bytes,
          "of two files with one name the second keeps its own: %r" % tree())
    # A rename that fails after making folders takes them away again.
    f, f_bytes = tagged("f.mp3", "x" * 300, artist="New artist", album="New album")
    before = tree()
    result = run("rename", "--to", template, f)
    check(result.returncode == 1 and open(f, "rb").read() == f_bytes and tree() == before,
          "a failed rename leaves nothing behind: %r %r" % (result.stderr, sorted(set(tree()) - set(before))))
    # Tags from names.
    g = os.path.join(d, "AC_DC/_Live/09 From the name.mp3")
    shutil.copy(mp3, g)
    result = run("set", "--from-name", template, "--dry-run", g)
    check(result.returncode == 0 and b"TIT2 = From the name" in result.stdout and open(g, "rb").read() == open(mp3, "rb").read(),
          "set --from-name --dry-run tells and saves nothing: %r" % result.stdout)
    result = run("set", "--v24", "--from-name", template, g)
    t = id3.ID3(g)
    check(result.returncode == 0 and [texts(t, k) for k in ("TPE1", "TALB", "TRCK", "TIT2")] ==
          [["AC_DC"], ["_Live"], ["9"], ["From the name"]], "set --from-name: %r %r" % (result.stderr, t.pprint()))
    result = run("set", "--from-name", "{track} - {title}", g)
    check(result.returncode == 1 and b"shape" in result.stderr, "a name of another shape fails: %r" % result.stderr)
    check(run("rename", "--to", "{nonsense}.mp3", g).returncode == 2, "an unknown field is refused")


def interrupted(work, mp3):
    """Ctrl-C in the middle of set over 400 files: each file is its old or its new self."""
    lib = os.path.join(work, "stop")
    os.makedirs(lib)
    names = [os.path.join(lib, "s%03d.mp3" % i) for i in range(400)]
    for n in names:
        shutil.copy(mp3, n)
    reference = os.path.join(work, "reference.mp3")
    shutil.copy(mp3, reference)
    edit = ["--text", "TIT2=New title", "--text", "TPE1=New artist", "--comment", "c" * 2000]
    run("set", reference, *edit)
    with open(mp3, "rb") as f:
        old = f.read()
    with open(reference, "rb") as f:
        new = f.read()
    for wait_for in (1, 40):
        for n in names:
            shutil.copy(mp3, n)
        proc = subprocess.Popen([TAGWELL, "set", "-j", "2", *names, *edit], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        # Ctrl-C once the batch is under way (a file saved), as a user would press it.
        deadline = time.monotonic() + 60
        while proc.poll() is None and time.monotonic() < deadline:
            if sum(os.path.getsize(n) == len(new) for n in names) >= wait_for:
                break
            time.sleep(0.005)
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=300)
        contents = [open(n, "rb").read() for n in names]
        done = sum(c == new for c in contents)
        check(all(c in (old, new) for c in contents), "after Ctrl-C every file is old or new")
        check(proc.returncode in (130, 0), "Ctrl-C status %d" % proc.returncode)
        if proc.returncode == 130:
            check(b"interrupted" in err and 0 < done < len(names) or done == 0, "summary of the stop: %r" % err[-300:])
        check(not glob.glob(os.path.join(lib, ".tagwell-*")), "no copy left behind")


def main():
    with tempfile.TemporaryDirectory() as work:
        mp3 = os.path.join(work, "sample.mp3")
        make_mp3(mp3)
        for case in (set_options, conversions, copying, id3v1_and_times, many_files, export_import, renaming,
                     interrupted):
            case(work, mp3)
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("edit_tool: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
