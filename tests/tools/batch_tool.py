#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""tagwell over a whole library: folders walked (-r) with nested folders, a link loop, links out of
the tree, a name that is not UTF-8, an unreadable file and a non-audio file among good ones; lists
from --files-from (newline and NUL separated, from a file and from standard input); N files at once
(-j) with whole output; resumable waveform --store; GNU parallel splitting a list; Ctrl-C in the
middle; --help of every command and the exit statuses.

Usage: batch_tool.py TAGWELL
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

TAGWELL = sys.argv[1]
FAILURES = []
# Runs as an unprivileged user when the tests run as root, so that a file can be unreadable.
AS_USER = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"] if os.geteuid() == 0 else []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL", what)


def run(*args, stdin=None, cwd=None):
    return subprocess.run(AS_USER + [TAGWELL, *args], input=stdin, capture_output=True, timeout=600, cwd=cwd)


def make_mp3(path, seconds):
    wav = path + ".wav"
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", wav, "synth", str(seconds), "pluck", "C3",
                    "pluck", "E4"], check=True)
    subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)
    os.remove(wav)


def give_away(folder):
    """The folder is the unprivileged user's (as a user's own music is), readable by it."""
    if AS_USER:
        os.chmod(folder, 0o755)
        subprocess.run(["chown", "-R", "-h", "65534:65534", folder], check=True)


def library(work, mp3):
    """A library of good files in nested folders, and the names a walk must report or leave out."""
    lib = os.path.join(work, "lib")
    outside = os.path.join(work, "outside")
    for folder in ("lib/a/b/c", "lib/d", "outside"):
        os.makedirs(os.path.join(work, folder))
    good = [os.path.join(lib, n) for n in ("top.mp3", "a/one.MP3", "a/b/two.mp3", "a/b/c/three.mp3", "d/four.mp3")]
    good = [os.fsencode(p) for p in good] + [os.fsencode(lib) + b"/d/caf\xe9.mp3"]  # Latin-1, not UTF-8
    for path in good:
        shutil.copy(mp3, path)
    shutil.copy(mp3, os.path.join(outside, "elsewhere.mp3"))
    os.symlink("../..", os.path.join(lib, "a/b/loop"))             # a loop back to lib/a
    os.symlink(outside, os.path.join(lib, "a/out"))                # a folder out of the tree
    os.symlink(os.path.join(outside, "elsewhere.mp3"), os.path.join(lib, "d/out.mp3"))  # a file out of it
    os.symlink("four.mp3", os.path.join(lib, "d/again.mp3"))       # the same file once more
    os.link(os.path.join(lib, "d/four.mp3"), os.path.join(lib, "d/x-hard.mp3"))  # and under another name
    with open(os.path.join(lib, "a/notes.txt"), "w") as f:
        f.write("not looked at: not an audio extension\n")
    not_audio = os.path.join(lib, "a/b/not-audio.mp3")
    with open(not_audio, "wb") as f:
        f.write(b"plain text, no frames at all\n" * 40)
    unreadable = os.path.join(lib, "d/locked.mp3")
    shutil.copy(mp3, unreadable)
    give_away(work)
    os.chmod(unreadable, 0)
    return lib, good, [os.fsencode(not_audio), os.fsencode(unreadable)]


def stdout_files(stdout, pattern):
    """The file of every output line, which must each match pattern (a whole line of one file)."""
    names = []
    for line in stdout.splitlines():
        m = re.fullmatch(pattern, line)
        check(m is not None, f"an output line of one file, whole: {line!r}")
        if m:
            names.append(m.group(1))
    return names


def walk_and_resume(work, mp3):
    lib, good, bad = library(work, mp3)
    before = {p: open(p, "rb").read() for p in good}
    stored = rb"(.*): (?:\d+ bytes \(\d+ points\), computed in .*|waveform stored in frame SESC)"
    first = run("waveform", "--store", "-r", "-j", "2", lib)
    check(first.returncode == 1, f"bad files among good ones: status 1, not {first.returncode} {first.stderr!r}")
    names = stdout_files(first.stdout, stored)
    check(sorted(names) == sorted(good * 2), f"every good file done once (two lines): {sorted(set(names))}")
    err = first.stderr
    check(b"6 done, 1 skipped, 1 failed" in err, f"summary counts: {err!r}")
    # The file that is not audio gets no tag in front; the unreadable one fails.
    check(b"skipped 1: not MPEG audio: no ID3v2 tag is put in front of it" in err, f"not audio skipped: {err!r}")
    check(re.search(rb"failed: " + re.escape(bad[1]) + rb": \S", err) is not None, f"{bad[1]!r} failed with a reason")
    check(b"elsewhere" not in first.stdout + err and b"notes.txt" not in err, "nothing out of the tree or not audio")
    for path in good:
        data = open(path, "rb").read()
        check(data.startswith(b"ID3") and data.endswith(before[path]), f"{path!r}: tag before the same audio")

    # A rewrite renames a new file over the name it saved, so the hard link's other name now holds
    # the old file, a file of its own: it goes, to keep the library as it was named.
    os.remove(os.path.join(lib, "d/x-hard.mp3"))

    # Resumed: every stored waveform is current, nothing is decoded or written.
    after = {p: open(p, "rb").read() for p in good}
    second = run("waveform", "--store", "-r", lib)
    names = stdout_files(second.stdout, rb"(.*): stored waveform is current \(\d+ points\), not computed")
    check(sorted(names) == sorted(good), f"second run skips every good file: {second.stdout!r}")
    check(b"0 done, 7 skipped, 1 failed" in second.stderr and b"skipped 6: stored waveform already current"
          in second.stderr, f"second summary: {second.stderr!r}")
    check(all(open(p, "rb").read() == after[p] for p in good), "second run writes nothing")
    forced = run("waveform", "--store", "--force", good[0])
    check(forced.returncode == 0 and b"stored in frame SESC" in forced.stdout, f"--force stores again: {forced}")

    # A stored waveform of other audio (the file's audio changed since) is not current.
    longer = os.path.join(work, "longer.mp3")
    make_mp3(longer, 3)
    changed = good[1]
    with open(changed, "wb") as f:
        f.write(after[changed][:after[changed].index(before[changed])] + open(longer, "rb").read())
    third = run("waveform", "--store", good[0], changed)
    check(third.returncode == 0 and re.search(re.escape(changed) + rb": waveform stored", third.stdout) and
          b"1 done, 1 skipped, 0 failed" in third.stderr, f"changed audio computed again: {third}")

    # Lists: newline-separated from a file, NUL-separated from standard input (find -print0).
    found = subprocess.run(["find", lib, "-iname", "*.mp3", "-type", "f", "-print0"], capture_output=True,
                           check=True).stdout
    listed = run("info", "--json", "--files-from", "-", "-0", stdin=found)
    reports = [json.loads(line) for line in listed.stdout.splitlines()]
    tagged = [r["file"] for r in reports if r["id3v2"]]
    # JSON text is UTF-8: the Latin-1 name shows with a replacement character.
    check(len(tagged) == len(good) and sorted(t.encode() for t in tagged if "\ufffd" not in t) == sorted(good[:-1]),
          f"-0 list: {tagged}")
    check(listed.returncode == 1 and b"locked.mp3" in listed.stderr, f"-0 list: unreadable reported: {listed}")
    list_file = os.path.join(work, "list.txt")
    with open(list_file, "wb") as f:
        f.write(b"\n".join(good[:3]) + b"\n\n")
    give_away(list_file)
    listed = run("info", "--files-from", list_file)
    check(listed.returncode == 0 and listed.stdout.count(b"  ID3v2.") == 3, f"newline list: {listed}")


def parallel_output(work, mp3):
    """info --json of many files with large tags at once: one whole JSON object per line."""
    folder = os.path.join(work, "many")
    os.makedirs(folder)
    files = []
    for i in range(40):
        path = os.path.join(folder, f"f{i:02}.mp3")
        shutil.copy(mp3, path)
        files.append(path)
    give_away(folder)
    for path in files:
        result = run("set", path, "--comment", "x" * 3000, "--lyrics", "y" * 20000)
        check(result.returncode == 0, f"set: {result.stderr!r}")
    out = run("info", "--json", "-j", "2", folder, "-r")
    lines = out.stdout.splitlines()
    parsed = []
    for line in lines:
        try:
            parsed.append(json.loads(line))
        except ValueError:
            check(False, f"a JSON object per line: {line[:120]!r}")
    check(out.returncode == 0 and sorted(r["file"] for r in parsed) == files, "every file once, whole")
    text = run("info", "-j", "2", *files)
    blocks = re.findall(rb"(?m)^(\S.*)\n(?:  .*\n)+", text.stdout)
    check(sorted(blocks) == sorted(os.fsencode(f) for f in files), "text: each file's lines together")
    check(b"40 files: 40 done, 0 skipped, 0 failed" in text.stderr, f"info summary: {text.stderr!r}")


def gnu_parallel(work, mp3):
    """The README's example, on this machine: a list split into chunks, two workers."""
    folder = os.path.join(work, "crate")
    os.makedirs(folder)
    files = [os.path.join(folder, f"song{i}.mp3") for i in range(8)]
    for path in files:
        shutil.copy(mp3, path)
    give_away(folder)
    listing = "".join(p + "\n" for p in files).encode()
    out = subprocess.run(["parallel", "--will-cite", "--pipe", "-N", "3", "-j", "2", *AS_USER, TAGWELL,
                          "waveform", "--store", "--files-from", "-"], input=listing, capture_output=True, timeout=600)
    names = stdout_files(out.stdout, rb"(.*): (?:\d+ bytes .*|waveform stored in frame SESC)")
    check(out.returncode == 0 and sorted(names) == sorted(os.fsencode(p) for p in files * 2),
          f"parallel: every file once: {out.returncode} {out.stderr!r}")
    return files


def interrupted(work, mp3):
    """Ctrl-C in the middle: the summary, status 130, every file saved whole or untouched."""
    folder = os.path.join(work, "interrupted")
    os.makedirs(folder)
    long_mp3 = os.path.join(work, "long.mp3")
    make_mp3(long_mp3, 8)
    original = open(long_mp3, "rb").read()
    files = [os.path.join(folder, f"t{i:02}.mp3") for i in range(30)]
    for path in files:
        shutil.copy(long_mp3, path)
    give_away(folder)
    proc = subprocess.Popen(AS_USER + [TAGWELL, "waveform", "--store", "-j", "2", "-r", folder],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    stored = 0
    while stored < 3:
        line = proc.stdout.readline()
        if not line:
            break
        stored += b"stored in frame SESC" in line
    proc.send_signal(signal.SIGINT)
    rest, err = proc.communicate(timeout=300)
    check(proc.returncode == 130, f"status after Ctrl-C: {proc.returncode} {err!r}")
    check(re.search(rb"\d+ not started \(interrupted\)", err) is not None, f"summary after Ctrl-C: {err!r}")
    saved = untouched = 0
    for path in files:
        data = open(path, "rb").read()
        if data == original:
            untouched += 1
            continue
        frames = json.loads(subprocess.run([TAGWELL, "info", "--json", path], capture_output=True).stdout)
        whole = data.endswith(original) and any(f["id"] == "SESC" for f in frames["id3v2"]["frames"])
        check(whole, f"{path}: saved whole or untouched")
        saved += whole
    check(saved >= 3 and untouched >= 1, f"stopped in the middle: {saved} saved, {untouched} untouched")
    check(sorted(os.listdir(folder)) == sorted(os.path.basename(p) for p in files), "no temporary file left")


def interrupted_info(work):
    """Ctrl-C while info lists a tag of three million frames: it stops between frames, not after
    the last one, says so in the text and in the JSON line, and ends with status 130."""
    count = 3_000_000
    frames = b"PRIV" + (1).to_bytes(4, "big") + b"\0\0x"
    body = frames * count
    size = len(body)
    syncsafe = bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127, size & 127])
    path = os.path.join(work, "many-frames.mp3")
    with open(path, "wb") as f:
        f.write(b"ID3\3\0\0" + syncsafe + body + b"\xff\xfb\x90\x64" + bytes(413))
    for args in (["info"], ["info", "--json"]):
        proc = subprocess.Popen([TAGWELL, *args, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = proc.stdout.read(4096)
        proc.send_signal(signal.SIGINT)
        rest, err = proc.communicate(timeout=300)
        out = first + rest
        shown = out.count(b"PRIV")
        check(proc.returncode == 130, f"{args}: status after Ctrl-C: {proc.returncode} {err!r}")
        check(0 < shown < count, f"{args}: stopped between frames: {shown} of {count} shown")
        if args == ["info"]:
            check(out.endswith(b"  ... interrupted\n"), f"info: said so: {out[-80:]!r}")
        else:
            report = json.loads(out)
            check(report["id3v2"].get("interrupted") is True, f"info --json: said so: {out[-80:]!r}")


def help_and_statuses(work, good):
    commands = ["info", "extract-pictures", "set", "remove", "dump", "compress", "decompress", "unsync",
                "deunsync", "crc", "subsongs", "waveform"]
    for command in commands:
        for flag in ("--help", "-h"):
            out = run(command, flag)
            check(out.returncode == 0 and out.stdout.startswith(b"usage: tagwell " + command.encode()),
                  f"{command} {flag}: {out.returncode} {out.stdout[:80]!r} {out.stderr!r}")
    whole = run("--help").stdout
    check(all(c.encode() in whole for c in commands) and b"Exit status:" in whole and b"--files-from" in whole,
          "tagwell --help lists commands, batch options and exit statuses")
    cases = [  # arguments, status
        (["info", "-j", "0", good[0]], 2), (["info", "--bogus", good[0]], 2), (["info", "-0", good[0]], 2),
        (["waveform", "--force", good[0]], 2), (["waveform", "--png", os.path.join(work, "x.png"), *good[:2]], 2),
        (["info", "--files-from", os.path.join(work, "no-such-list")], 2), (["info", os.path.dirname(good[0])], 1),
        (["subsongs", "--store", "-r", os.path.dirname(good[0])], 0),
        (["info", os.path.join(work, "missing.mp3"), good[0]], 1), (["info", "-j2", "--", *good[:2]], 0),
    ]
    for args, status in cases:
        out = run(*args)
        check(out.returncode == status, f"{args[:3]}: status {out.returncode}, not {status}: {out.stderr[-200:]!r}")


def main():
    with tempfile.TemporaryDirectory() as work:
        mp3 = os.path.join(work, "source.mp3")
        make_mp3(mp3, 2)
        walk_and_resume(work, mp3)
        parallel_output(work, mp3)
        crate = gnu_parallel(work, mp3)
        interrupted(work, mp3)
        interrupted_info(work)
        help_and_statuses(work, crate)
    if FAILURES:
        print(f"{len(FAILURES)} failure(s)")
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
