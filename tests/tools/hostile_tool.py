#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""tagwell against hostile input: FIFOs on every command, full disks (RLIMIT_FSIZE stands in),
two editors of one file at once, values it must not accept, and names that are not UTF-8.

Usage: hostile_tool.py TAGWELL
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import threading

TAGWELL = sys.argv[1]
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL", what)


def run(*args, limit=None, timeout=60):
    def preexec():
        if limit is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    try:
        return subprocess.run([TAGWELL, *args], capture_output=True, timeout=timeout,
                              preexec_fn=preexec if limit is not None else None)
    except subprocess.TimeoutExpired:
        return None


def frame(fid, body):
    return fid.encode() + len(body).to_bytes(4, "big") + b"\0\0" + body


def tag(frames, padding=0):
    size = len(frames) + padding
    safe = bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127, size & 127])
    return b"ID3\3\0\0" + safe + frames + b"\0" * padding


def v1(title):
    return b"TAG" + title.encode().ljust(30, b"\0") + b"\0" * 94 + b"\xff"


AUDIO = bytes((i * 7 + 3) & 255 for i in range(30000))


def text_frames(path):
    out = run("info", path)
    return out.stdout.decode("utf-8", "replace") if out else ""


def fifos(d):
    fifo = os.path.join(d, "fifo.mp3")
    os.mkfifo(fifo)
    song = os.path.join(d, "song.mp3")
    with open(song, "wb") as f:
        f.write(tag(frame("TIT2", b"\0Song"), 100) + AUDIO)
    commands = [["info", fifo], ["info", "--json", fifo], ["crc", fifo], ["dump", fifo, "TIT2"],
                ["set", fifo, "--text", "TIT2=x"], ["set", fifo, "--v1-title", "x"], ["remove", fifo],
                ["remove", "--v1", fifo], ["subsongs", fifo], ["waveform", fifo],
                ["extract-pictures", fifo, d], ["set", song, "--picture", fifo]]
    for args in commands:
        result = run(*args, timeout=20)
        check(result is not None, "%s hangs on a FIFO" % args[0])
        if result is not None:
            check(result.returncode == 1 and b"not a regular file" in result.stderr,
                  "%s on a FIFO: %s %r" % (" ".join(args[:-1]), result.returncode, result.stderr))


def full_disk(d):
    wav = os.path.join(d, "a.wav")
    subprocess.run(["sox", "-r", "8000", "-c", "2", "-n", wav, "synth", "1", "sine", "440"], check=True)
    png = os.path.join(d, "a.png")
    result = run("waveform", "--png", png, wav, limit=200)
    check(result.returncode == 1 and not os.path.exists(png),
          "waveform --png on a full disk: status %d, picture left: %s" % (result.returncode, os.path.exists(png)))

    song = os.path.join(d, "pictured.mp3")
    picture = b"\xff\xd8\xff\xe0" + bytes(range(256)) * 40
    with open(song, "wb") as f:
        f.write(tag(frame("APIC", b"\0image/jpeg\0\3\0" + picture)) + AUDIO)
    out = os.path.join(d, "pictures")
    os.mkdir(out)
    result = run("extract-pictures", song, out, limit=1000)
    check(result.returncode == 1 and os.listdir(out) == [],
          "extract-pictures on a full disk: status %d, left %s" % (result.returncode, os.listdir(out)))

    # The ID3v2 tag fits in place, the ID3v1 record does not fit on the disk any more.
    plain = os.path.join(d, "plain.mp3")
    with open(plain, "wb") as f:
        f.write(tag(frame("TIT2", b"\0Old"), 200) + AUDIO)
    size = os.path.getsize(plain)
    result = run("set", "--force", plain, "--text", "TIT2=New", "--v1-title", "New", limit=size + 10)
    check(result.returncode == 1 and b"the ID3v2 tag was saved" in result.stderr and os.path.getsize(plain) == size,
          "set --text --v1-title on a full disk: %d %r size %d" % (result.returncode, result.stderr,
                                                                   os.path.getsize(plain)))


def concurrent_edits(d):
    """Two editors of one file at once: under one name and through a symbolic link (both rewrite:
    the file has no tag), and through hard links in two folders (both save in place: a rewrite
    would replace the one name and leave the other on the old file). Both edits land every time."""
    song = os.path.join(d, "shared.mp3")
    for folder in ("a", "b"):
        os.mkdir(os.path.join(d, folder))
    hard_a, hard_b = os.path.join(d, "a", "one.mp3"), os.path.join(d, "b", "two.mp3")
    soft = os.path.join(d, "b", "link.mp3")
    os.symlink(song, soft)
    audio = os.urandom(2 << 20)
    padded = tag(frame("TCON", b"\0x"), 2000) + audio
    for names, content, rounds in (((song, song), audio, 8), ((song, soft), audio, 8),
                                   ((hard_a, hard_b), padded, 20)):
        for round_ in range(rounds):
            for name in (song, hard_a, hard_b):
                if os.path.exists(name):
                    os.unlink(name)
            with open(names[0], "wb") as f:
                f.write(content)
            if not os.path.exists(names[1]):
                os.link(names[0], names[1])
            results = {}

            def edit(fid, name):
                results[fid] = run("set", "--force", name, "--text", "%s=%s" % (fid, fid.lower()))
            threads = [threading.Thread(target=edit, args=pair) for pair in zip(("TIT2", "TPE1"), names)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            listing = text_frames(names[1])
            codes = [r.returncode for r in results.values()]
            both = '"tit2"' in listing and '"tpe1"' in listing
            check(codes == [0, 0] and both, "%s, round %d: status %s, both edits kept: %s"
                  % (" and ".join(os.path.relpath(n, d) for n in names), round_, codes, both))
            if codes != [0, 0] or not both:
                break


def refused_input(d):
    song = os.path.join(d, "input.mp3")
    picture = os.path.join(d, "empty.jpg")
    open(picture, "wb").close()
    original = tag(frame("TIT2", b"\0Keep"), 100) + AUDIO
    with open(song, "wb") as f:
        f.write(original)
    for args in (["--recording-time", "garbage"], ["--recording-time", ""], ["--recording-time", "2012-1-1"],
                 ["--v1-title", "日本"], ["--v1-comment", "c" * 29, "--v1-track", "3"],
                 ["--v1-track", "3", "--v1-comment", "c" * 30], ["--picture", picture]):
        result = run("set", song, *args)
        check(result.returncode == 2 and result.stderr, "set %s: status %d" % (args, result.returncode))
        with open(song, "rb") as f:
            check(f.read() == original, "set %s changed the file" % args)
    # A comment stored before is checked against a new track number too.
    with open(song, "ab") as f:
        f.write(b"TAG" + b"\0" * 94 + b"c" * 30 + b"\xff")
    result = run("set", song, "--v1-track", "3")
    check(result.returncode == 2, "--v1-track over a 30-character comment: status %d" % result.returncode)


def latin1_names(d):
    folder = os.fsencode(d)
    name = os.path.join(folder, b"caf\xe9.mp3")
    decoy = os.path.join(folder, "caf\ufffd.mp3".encode())
    with open(name, "wb") as f:
        f.write(AUDIO + v1("Latin"))
    with open(decoy, "wb") as f:
        f.write(AUDIO)
    out = subprocess.run([TAGWELL, "info", name], capture_output=True)
    check(out.returncode == 0 and b"Latin" in out.stdout, "info of a Latin-1 name: %r" % out.stdout)
    out = subprocess.run([TAGWELL, "set", "--force", name, "--text", "TIT2=x", "--v1-title", "Changed"], capture_output=True)
    check(out.returncode == 0, "set of a Latin-1 name: %r" % out.stderr)
    with open(decoy, "rb") as f:
        check(f.read() == AUDIO, "the file named with U+FFFD was edited")
    with open(name, "rb") as f:
        data = f.read()
    check(data.startswith(b"ID3") and b"Changed" in data[-128:], "the Latin-1 file was not edited")
    check(sorted(os.listdir(folder)) == sorted([os.path.basename(name), os.path.basename(decoy)]),
          "files left: %r" % os.listdir(folder))


def main():
    for part in (fifos, full_disk, concurrent_edits, refused_input, latin1_names):
        with tempfile.TemporaryDirectory() as d:
            part(d)
    print("%d failures" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
