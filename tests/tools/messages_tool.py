#!/usr/bin/python3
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


def run(*args, limit=None):
    def preexec():
        # A small file-size limit stands in for a full disk.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return subprocess.run([TAGWELL, *args], capture_output=True, text=True,
                          preexec_fn=preexec if limit is not None else None)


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
            (["set", plain, "--text", "TIT2=x"], f"{plain}: cannot save the ID3v2 tag: cannot write: File too large"),
            (["set", plain, "--v1-title", "x"], f"{plain}: cannot save the ID3v1 tag: cannot write: File too large"),
        ]
        for args, expected in cases:
            limited = limit if args[0] == "set" and args[1] == plain else None
            result = run(*args, limit=limited)
            if result.returncode != 1 or f"tagwell: {expected}\n" not in result.stderr:
                failures.append(f"{' '.join(args)}: status {result.returncode}, stderr {result.stderr!r}, "
                                f"expected {expected!r}")
        if os.path.getsize(plain) != len(AUDIO):
            failures.append("a failed save changed the file")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
