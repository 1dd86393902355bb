#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""tagwell's failure messages name the file, what failed and the system's reason.

Usage: messages_tool.py TAGWELL
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile

TAGWELL = sys.argv[1]
AUDIO = bytes((i * 7 + 3) & 255 for i in range(30000))
TAG = b"ID3\3\0\0\0\0\0\x10TIT2\0\0\0\6\0\0\0Title"  # a title frame of 16 bytes


def run(*args, limit=None):
    def preexec():
        # A small file-size limit stands in for a full disk.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return subprocess.run([TAGWELL, *args], capture_output=True, text=True,
                          preexec_fn=preexec if limit is not None else None)


def refused_rewrites(d):
    """A rewrite that is refused says why: the file is open in another process, or it belongs to
    another user (tried as a third user, when the tests run as root)."""
    failures = []
    long_title = "TIT2=" + "x" * 5000  # never fits into the old tag: a rewrite
    held = os.path.join(d, "held.mp3")
    with open(held, "wb") as f:
        f.write(AUDIO)
    with open(held, "rb"):
        result = run("set", "--force", held, "--text", long_title)
    expected = f"tagwell: {held}: cannot save the ID3v2 tag: cannot write: the file is open in another process\n"
    if result.returncode != 1 or expected not in result.stderr:
        failures.append(f"held open: status {result.returncode}, stderr {result.stderr!r}")
    if os.geteuid() != 0:
        return failures
    os.chmod(d, 0o777)
    others = os.path.join(d, "others.mp3")
    content = TAG + AUDIO
    with open(others, "wb") as f:
        f.write(content)
    os.chown(others, 65534, 65534)
    os.chmod(others, 0o666)

    def as_third_user():
        os.setgid(65533)
        os.setuid(65533)
    for args, what in ((["set", "--force", others, "--text", long_title], "save the ID3v2 tag"),
                       (["remove", others], "remove the ID3v2 tag")):
        result = subprocess.run([TAGWELL, *args], capture_output=True, text=True, preexec_fn=as_third_user)
        expected = f"tagwell: {others}: cannot {what}: cannot write: the file belongs to another user\n"
        if result.returncode != 1 or expected not in result.stderr:
            failures.append(f"another user's file, {args[0]}: status {result.returncode}, stderr {result.stderr!r}")
    with open(others, "rb") as f:
        if f.read() != content:
            failures.append("a refused rewrite changed another user's file")
    return failures


def main():
    failures = []
    with tempfile.TemporaryDirectory() as d:
        missing = os.path.join(d, "song.mp3")
        through_file = "/dev/null/song.mp3"
        plain = os.path.join(d, "plain.mp3")
        with open(plain, "wb") as f:
            f.write(AUDIO)
        limit = len(AUDIO) + 10
        no_file = "cannot open: No such file or directory"
        cases = [
            (["info", missing], f"{missing}: {no_file}"),
            (["info", "--json", missing], f"{missing}: {no_file}"),
            (["set", missing, "--text", "TIT2=x"], f"{missing}: {no_file}"),
            (["remove", missing], f"{missing}: {no_file}"),
            (["subsongs", missing], f"{missing}: {no_file}"),
            (["extract-pictures", missing, d], f"{missing}: no readable ID3v2 tag: {no_file}"),
            (["info", through_file], f"{through_file}: cannot open: Not a directory"),
            (["set", "--force", plain, "--text", "TIT2=x"], f"{plain}: cannot save the ID3v2 tag: cannot write: File too large"),
            (["set", plain, "--v1-title", "x"], f"{plain}: cannot save the ID3v1 tag: cannot write: File too large"),
        ]
        tagged = os.path.join(d, "tagged.mp3")
        with open(tagged, "wb") as f:
            f.write(TAG + AUDIO)
        cases += [
            # A full disk while removing: the system's reason, not the general result's text.
            (["remove", tagged], f"{tagged}: cannot remove the ID3v2 tag: File too large"),
        ]
        limits = {("set", plain): limit, ("set", "--force"): limit, ("remove", tagged): 1000}
        for args, expected in cases:
            result = run(*args, limit=limits.get((args[0], args[1])))
            if result.returncode != 1 or f"tagwell: {expected}\n" not in result.stderr:
                failures.append(f"{' '.join(args)}: status {result.returncode}, stderr {result.stderr!r}, "
                                f"expected {expected!r}")
        if os.path.getsize(plain) != len(AUDIO):
            failures.append("a failed save changed the file")
        failures += refused_rewrites(d)
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
