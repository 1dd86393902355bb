#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Rewrites killed at random moments never lose the file.

Usage: crash_save.py TAGWELL [SECONDS]

A large file is alternately tagged (`tagwell set`, which must rewrite: the file has no tag) and
stripped (`tagwell remove`, also a rewrite), and each run is killed with SIGKILL after a random
delay. After every kill the file must be byte for byte either the untagged or the tagged
version, and no temporary files may pile up beside it.
"""
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TAGWELL = sys.argv[1]
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 4.0
SIZE = 24 << 20
TEMPORARY = re.compile(r"\.tagwell-[0-9]+-[0-9]+\.tmp")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def main():
    work = tempfile.mkdtemp()
    try:
        song = os.path.join(work, "song.mp3")
        rng = random.Random(1)
        with open(song, "wb") as f:
            f.write(b"\xff\xfb\x90\x64" + rng.randbytes(SIZE))
        plain = digest(song)
        set_cmd = [TAGWELL, "set", "--force", song, "--text", "TIT2=crash test"]
        remove_cmd = [TAGWELL, "remove", song]

        # One uninterrupted rewrite each way gives the two versions and the time a run takes.
        started = time.monotonic()
        subprocess.run(set_cmd, check=True, capture_output=True)
        duration = time.monotonic() - started
        tagged = digest(song)
        subprocess.run(remove_cmd, check=True, capture_output=True)
        if digest(song) != plain:
            print("FAIL remove did not give back the untagged file")
            return 1

        state, kills, completed, runs = plain, 0, 0, 0
        deadline = time.monotonic() + SECONDS
        while time.monotonic() < deadline:
            proc = subprocess.Popen(set_cmd if state == plain else remove_cmd,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, duration * 1.3))
            if proc.poll() is None:
                proc.send_signal(signal.SIGKILL)
                kills += 1
            proc.wait()
            runs += 1
            now = digest(song)
            if now not in (plain, tagged):
                print(f"FAIL run {runs}: the file is neither the old nor the new version")
                return 1
            if now != state:
                completed += 1
            leftovers = [n for n in os.listdir(work) if n != "song.mp3"]
            # A kill between naming the finished copy and renaming it can leave one behind, under
            # a hidden name of the pattern; the next rewrite that completes removes it.
            if any(not TEMPORARY.fullmatch(n) for n in leftovers) or len(leftovers) > 2:
                print(f"FAIL run {runs}: temporary files left: {leftovers}")
                return 1
            state = now
        print(f"{runs} runs, {kills} killed, {completed} completed; every file intact")
        if kills == 0 or completed == 0:
            print("FAIL the kills never or always hit a running rewrite")
            return 1
        return killed_before_rename(work, song, set_cmd)
    finally:
        shutil.rmtree(work)


def killed_before_rename(work, song, set_cmd):
    """The kill at the one moment a finished copy has a name: right before the rename (strace
    kills the process as it calls it). The copy is left under a hidden name of the pattern; the
    next rewrite of any file in the folder removes it."""
    if not shutil.which("strace"):
        print("FAIL strace is missing")
        return 1
    subprocess.run([TAGWELL, "remove", song], capture_output=True)
    before = digest(song)
    killed = subprocess.run(["strace", "-f", "-qq", "-o", os.devnull, "-e", "inject=rename,renameat,renameat2:signal=KILL",
                             *set_cmd], capture_output=True)
    leftovers = [n for n in os.listdir(work) if n != "song.mp3"]
    if killed.returncode != -signal.SIGKILL and killed.returncode != 128 + signal.SIGKILL:
        print(f"FAIL the rewrite was not killed at its rename: status {killed.returncode} {killed.stderr!r}")
        return 1
    if digest(song) != before or len(leftovers) != 1 or not TEMPORARY.fullmatch(leftovers[0]):
        print(f"FAIL killed at the rename: file kept {digest(song) == before}, left {leftovers}")
        return 1
    other = os.path.join(work, "other.mp3")
    with open(other, "wb") as f:
        f.write(b"\xff\xfb\x90\x64" * 1000)
    subprocess.run([TAGWELL, "set", "--force", other, "--text", "TIT2=x"], check=True, capture_output=True)
    left = sorted(os.listdir(work))
    if left != ["other.mp3", "song.mp3"]:
        print(f"FAIL the next rewrite in the folder left {left}")
        return 1
    print("killed right before the rename: a hidden copy, removed by the next rewrite")
    return 0


if __name__ == "__main__":
    sys.exit(main())
