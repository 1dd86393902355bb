#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""What `tagwell info` and `dump` show of a file as it is, and refused or mended edits.

Usage: show_tool.py TAGWELL

- Frame indexes from 0, also in a listing too long to keep. Unsynchronisation as in the file:
  the ID3v2.3 header flag, the ID3v2.4 frame flag, the frame
  size of the header beside the payload size that dump lists.
- Control characters of a tag or cue sheet never reach the terminal; JSON errors carry their text; a frame
  index out of range names the range.
- ID3v1 genre: none (255) in a new tag and kept by an edit; numbers, names in any case, "" clears.
- Picture types above 20 refused; payloads cut short shown without a fault; the bash completion
  offers the frames of a file.
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

TAGWELL = sys.argv[1]
FAILURES = []
AUDIO = b"\xff\xfb\x90\x64" + b"\x00" * 413


def check(what, got, wanted):
    if got != wanted:
        FAILURES.append(f"{what}: expected {wanted!r}, got {got!r}")


def run(*args):
    return subprocess.run([TAGWELL, *args], capture_output=True)


def syncsafe(n):
    return bytes((n >> s) & 0x7F for s in (21, 14, 7, 0))


def unsync(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] >= 0xE0 or data[i + 1] == 0):
            out.append(0)
    return bytes(out)


PLAIN = b"\x00a\xff\xe0b"  # Latin-1 "aÿàb": FF E0 is a false synchronisation


def unsynchronised_tags():
    """(label, file bytes, header flag, frame flag, size in the header, payload size)."""
    v24_payload = unsync(PLAIN)
    v24_frame = b"TIT2" + syncsafe(len(v24_payload)) + b"\x00\x02" + v24_payload
    v24 = b"ID3\x04\x00\x00" + syncsafe(len(v24_frame)) + v24_frame
    v23_frame = b"TIT2" + len(PLAIN).to_bytes(4, "big") + b"\x00\x00" + PLAIN
    v23_body = unsync(v23_frame)
    v23 = b"ID3\x03\x00\x80" + syncsafe(len(v23_body)) + v23_body
    return [("v2.4 frame", v24 + AUDIO, False, True, len(v24_payload), len(PLAIN)),
            ("v2.3 header", v23 + AUDIO, True, True, len(PLAIN), len(PLAIN))]


def flags_and_sizes(work):
    for label, data, header, frame, size, payload in unsynchronised_tags():
        path = os.path.join(work, "unsync.mp3")
        with open(path, "wb") as f:
            f.write(data)
        report = json.loads(run("info", "--json", path).stdout)
        shown = report["id3v2"]["frames"][0]
        check(f"{label}: header flag", report["id3v2"]["flags"]["unsynchronisation"], header)
        check(f"{label}: frame flag", shown["flags"]["unsynchronised"], frame)
        check(f"{label}: sizes", (shown["size"], shown["payload_size"]), (size, payload))
        check(f"{label}: text", shown["text"], "a\u00ff\u00e0b")
        dumped = json.loads(run("dump", "--json", path, "0").stdout)
        check(f"{label}: dump sizes and flag", (dumped["size"], dumped["payload_size"], dumped["flags"]["unsynchronised"]),
              (size, payload, frame))
        text = run("info", path).stdout.decode()
        check(f"{label}: text flags", ("unsynchronisation" in text.splitlines()[1], "unsynchronised" in text), (header, True))
        with open(path, "rb") as f:
            check(f"{label}: file untouched", f.read(), data)


def many_frames_indexed(work):
    """A listing too long to keep is written as it is read: its indexes still count from 0."""
    count = 3000
    payload = b"\x00" + b"a long enough title to fill the listing " * 2
    frames = b"".join(b"TIT2" + syncsafe(len(payload)) + b"\0\0" + payload for _ in range(count))
    path = os.path.join(work, "many.mp3")
    with open(path, "wb") as f:
        f.write(b"ID3\x04\x00\x00" + syncsafe(len(frames)) + frames + AUDIO)
    lines = [line.split()[1] for line in run("info", path).stdout.decode().splitlines() if line.startswith("  TIT2")]
    check("long listing indexes", lines, [f"#{i}" for i in range(count)])


def terminal_and_errors(work):
    path = os.path.join(work, "escape.mp3")
    with open(path, "wb") as f:
        f.write(AUDIO)
    check("set title with ESC", run("set", path, "--text", "TIT2=red\x1b[31m\x9bX\ttab").returncode, 0)
    out = run("info", path).stdout
    check("no ESC on the terminal", b"\x1b" in out or b"\xc2\x9b" in out, False)
    check("escapes shown", b"red\\x1b[31m\\u009bX\\ttab" in out, True)
    check("JSON keeps the text", json.loads(run("info", "--json", path).stdout)["id3v2"]["frames"][0]["text"],
          "red\x1b[31m\x9bX\ttab")
    # Subsong titles come from cue sheets and tags too.
    with open(os.path.join(work, "escape.cue"), "wb") as f:
        f.write(b'TITLE "Album\x1b]0;owned\x07"\r\nFILE "escape.mp3" MP3\r\n  TRACK 01 AUDIO\r\n'
                b'    TITLE "Red\x1b[31m"\r\n    INDEX 01 00:00:00\r\n')
    out = run("subsongs", path)
    check("subsongs: no ESC on the terminal", (out.returncode, b"\x1b" in out.stdout, b"\x07" in out.stdout),
          (0, False, False))
    check("subsongs: escapes shown", b'"Red\\x1b[31m"' in out.stdout, True)
    bare = os.path.join(work, "bare.mp3")
    with open(bare, "wb") as f:
        f.write(AUDIO)
    report = json.loads(run("info", "--json", bare).stdout)
    check("JSON error with its text", (report["error"], report["error_text"]), (65535, "no ID3v2 tag"))
    check("schema version", report["schema_version"], 1)
    for command in (["dump", path, "5"], ["compress", path, "5"]):
        err = run(*command).stderr.decode()
        check(f"{command[0]} index out of range", "frame indexes are 0 to 0" in err, True)
    with open(path, "rb") as f:
        before = f.read()
    for args in (["--text", "TPE1=x", "--text", "TPE1"], ["--text", "=x", "--text", "=y"]):
        out = run("set", path, *args)
        check(f"set {args} refused", (out.returncode, b"--text wants ID=VALUE" in out.stderr), (2, True))
    with open(path, "rb") as f:
        check("refused --text leaves the file", f.read(), before)
    picture = os.path.join(work, "p.png")
    with open(picture, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
    out = run("set", path, "--picture-type", "21", "--picture", picture)
    check("picture type 21 refused", (out.returncode, b"0 to 20" in out.stderr), (2, True))


COMPLETION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "tagwell",
                          "tagwell.bash-completion")


def complete_frames(work):
    """The word after dump's or compress's file completes as the file's frame identifiers and indexes."""
    path = os.path.join(work, "frames.mp3")
    with open(path, "wb") as f:
        f.write(AUDIO)
    run("set", path, "--text", "TIT2=a", "--text", "TPE1=b", "--comment", "c")
    for words, wanted in [(["tagwell", "dump", path, ""], "0 1 2 COMM TIT2 TPE1"),
                          (["tagwell", "compress", path, "T"], "TIT2 TPE1"),
                          (["tagwell", "dump", "--json", path, "1"], "1")]:
        script = (f"source {shlex.quote(COMPLETION)}; COMP_WORDS=({shlex.join(words)}); "
                  f"COMP_CWORD={len(words) - 1}; _tagwell; echo \"${{COMPREPLY[*]}}\"")
        out = subprocess.run(["bash", "-c", script], capture_output=True, text=True,
                             env={**os.environ, "PATH": os.path.dirname(os.path.abspath(TAGWELL)) + ":" + os.environ["PATH"]})
        check(f"completion of {words[1:]}", out.stdout.split(), wanted.split())


def genre_byte(path):
    with open(path, "rb") as f:
        f.seek(-1, os.SEEK_END)
        return f.read(1)[0]


def id3v1_genres(work):
    path = os.path.join(work, "v1.mp3")
    with open(path, "wb") as f:
        f.write(AUDIO)
    # Each step edits the same file: (arguments, genre byte after it).
    steps = [(["--v1-title", "New"], 255), (["--v1-artist", "Kept"], 255), (["--v1-genre", "heavy METAL"], 137),
             (["--v1-album", "Kept"], 137), (["--v1-genre", "8"], 8), (["--v1-genre", ""], 255),
             (["--v1-genre", "255"], 255), (["--v1-genre", "psychadelic"], 67)]
    for args, byte in steps:
        out = run("set", path, *args)
        check(f"set {args}: status", out.returncode, 0)
        check(f"set {args}: genre byte", genre_byte(path), byte)
    shown = json.loads(run("info", "--json", path).stdout)["id3v1"]
    check("v1 shown", (shown["title"], shown["artist"], shown["album"], shown["genre"], shown["genre_number"]),
          ("New", "Kept", "Kept", "Psychedelic", 67))
    run("set", path, "--v1-genre", "")
    check("no genre shown", json.loads(run("info", "--json", path).stdout)["id3v1"]["genre"], "")
    for bad in ("148", "Rockish"):
        out = run("set", path, "--v1-genre", bad)
        check(f"--v1-genre {bad} refused", (out.returncode, genre_byte(path)), (2, 255))


# Every frame kind with a field reader, and a text and a URL frame.
READ_FRAMES = ["TXXX", "POPM", "UFID", "PRIV", "GEOB", "USER", "SYLT", "MCDI", "ETCO", "OWNE", "COMR", "ENCR",
               "GRID", "LINK", "POSS", "AENC", "RVA2", "SEEK", "RBUF", "SIGN", "PCNT", "IPLS", "TCON", "TIT2", "WOAR"]


def cut_payloads(work):
    """Payloads cut short, of odd lengths, wide strings without terminators: shown without a fault."""
    payloads = [b"", b"\x01", b"\x01\xff", b"\x02abc", b"\x01\xff\xfea\x00b", b"\x03" + b"\xff" * 9,
                b"\x00(999)((x(RX(17", b"\x01eng\x02\x01\xff\xfe\x00", bytes(range(256))]
    for version in (3, 4):
        frames = b""
        for fid in READ_FRAMES:
            for payload in payloads:
                size = len(payload).to_bytes(4, "big") if version == 3 else syncsafe(len(payload))
                frames += fid.encode() + size + b"\0\0" + payload
        path = os.path.join(work, f"cut{version}.mp3")
        with open(path, "wb") as f:
            f.write(b"ID3" + bytes([version, 0, 0]) + syncsafe(len(frames)) + frames + AUDIO)
        out = run("info", "--json", path)
        check(f"v2.{version} cut payloads: status", (out.returncode, out.stderr), (0, b""))
        shown = json.loads(out.stdout)["id3v2"]["frames"]
        check(f"v2.{version} cut payloads: every frame", len(shown), len(READ_FRAMES) * len(payloads))
        check(f"v2.{version} cut payloads: text", run("info", path).returncode, 0)


with tempfile.TemporaryDirectory() as work:
    cut_payloads(work)
    flags_and_sizes(work)
    many_frames_indexed(work)
    terminal_and_errors(work)
    id3v1_genres(work)
    complete_frames(work)

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
