#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""tagwell's writers against files they must not damage and users who would turn a save:
- no ID3v2 tag in front of a file that is not MPEG audio (WAV, AIFF, FLAC, Ogg, a module, text)
  from set, waveform --store and subsongs --store; set --force and an existing tag let it through;
- a symbolic link swapped in by another user during a -r batch never gets root's file written;
- edits are serialised without a lock file others could hold or replace: a held or replaced
  /run/lock/tagwell-edits.lock changes nothing, a lock another user holds on the file itself is
  waited for aloud and a batch stops waiting on SIGTERM.
The parts with a second user run as root only (the user is nobody, 65534), the lock parts in a
mount namespace of their own with a fresh /run/lock; otherwise they are skipped with the reason.

Usage: safety_tool.py TAGWELL
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TAGWELL = sys.argv[1]
FAILURES = []
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
IS_ROOT = os.geteuid() == 0


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL", what)


def run(*args, timeout=120):
    try:
        return subprocess.run([TAGWELL, *args], capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_audio(path, seconds=0.5):
    """A short file of the format of path's extension (sox; lame for MP3)."""
    if path.endswith(".mp3"):
        wav = path + ".wav"
        make_audio(wav, seconds)
        subprocess.run(["lame", "--quiet", "-b", "64", wav, path], check=True)
        os.remove(wav)
        return
    subprocess.run(["sox", "-q", "-n", "-r", "8000", "-c", "1", path, "synth", str(seconds), "sine", "440"],
                   check=True)


def module(path):
    """A four-channel module of one empty pattern: its signature sits at byte 1080."""
    data = bytearray(1084 + 1024)
    data[0:4] = b"mini"
    data[950] = 1
    data[1080:1084] = b"M.K."
    with open(path, "wb") as f:
        f.write(data)


CUE = 'FILE "{name}" WAVE\n  TRACK 01 AUDIO\n    TITLE "One"\n    INDEX 01 00:00:00\n' \
      '  TRACK 02 AUDIO\n    TITLE "Two"\n    INDEX 01 00:00:20\n'


def cue_beside(path):
    with open(os.path.splitext(path)[0] + ".cue", "w") as f:
        f.write(CUE.format(name=os.path.basename(path)))


def placement(d):
    """Only MPEG audio, or a file tagged already, gets an ID3v2 tag in front."""
    others = {}
    for ext in ("wav", "aiff", "flac", "ogg"):
        others[ext] = os.path.join(d, "song." + ext)
        make_audio(others[ext])
    others["mod"] = os.path.join(d, "tune.mod")
    module(others["mod"])
    others["txt"] = os.path.join(d, "notes.mp3")  # an audio name, text inside
    with open(others["txt"], "w") as f:
        f.write("a shopping list, not a song\n" * 20)
    mp3 = os.path.join(d, "song.mp3")
    make_audio(mp3)
    for path in list(others.values()) + [mp3]:
        cue_beside(path)
    before = {path: read(path) for path in others.values()}

    for kind, path in others.items():
        result = run("set", path, "--text", "TIT2=x")
        check(result.returncode == 1 and b"nothing written (--force writes it anyway)" in result.stderr and
              read(path) == before[path], f"set refuses {kind}: {result.returncode} {result.stderr!r}")
        result = run("subsongs", "--store", path)
        check(b"no ID3v2 tag is put in front of it" in result.stderr and read(path) == before[path],
              f"subsongs --store skips {kind}: {result.returncode} {result.stderr!r}")
    walked = run("waveform", "--store", "-r", d)
    check(read(mp3).startswith(b"ID3"), f"waveform --store -r tags the MP3: {walked.stderr!r}")
    for kind, path in others.items():
        check(read(path) == before[path], f"waveform --store -r leaves {kind} as it was")
    check(b"0 failed" in walked.stderr and b"no ID3v2 tag is put in front of it" in walked.stderr,
          f"waveform --store -r: the others skipped with the reason: {walked.stderr!r}")

    # --force puts it there; from then on the file has a tag and takes edits.
    forced = others["wav"]
    result = run("set", "--force", forced, "--text", "TIT2=forced")
    check(result.returncode == 0 and read(forced).startswith(b"ID3") and read(forced).endswith(before[forced]),
          f"set --force: {result.returncode} {result.stderr!r}")
    result = run("set", forced, "--text", "TIT2=again")
    check(result.returncode == 0 and b"again" in run("info", forced).stdout, f"a tagged WAV takes an edit: {result.stderr!r}")
    result = run("set", mp3, "--text", "TIT2=mp3")
    check(result.returncode == 0, f"an MP3 takes an edit: {result.stderr!r}")

    # The batch writers ask too: set over many files and --dry-run, set --from-json, copy.
    flac, ogg = others["flac"], others["ogg"]
    for args in (["set", "-r", d, "--text", "TIT2=walked"], ["set", "--dry-run", flac, "--text", "TIT2=x"],
                 ["copy", mp3, flac, ogg]):
        result = run(*args)
        check(result.returncode == 1 and b"nothing written (--force writes it anyway)" in result.stderr and
              read(flac) == before[flac] and read(ogg) == before[ogg], f"{args[:2]} refuses FLAC and Ogg: {result.stderr!r}")
    listing = os.path.join(d, "tags.jsonl")
    with open(listing, "w") as f:
        f.write('{"file": "%s", "id3v2": {"frames": [{"id": "TALB", "text": "imported"}]}}\n' % flac)
    result = run("set", "--from-json", listing)
    check(result.returncode == 1 and read(flac) == before[flac], f"set --from-json refuses FLAC: {result.stderr!r}")
    result = run("copy", "--force", mp3, ogg)
    check(result.returncode == 0 and read(ogg).startswith(b"ID3") and read(ogg).endswith(before[ogg]),
          f"copy --force: {result.stderr!r}")


SWAPPER = r"""
import os, sys, time
victim, names = sys.argv[1], sys.argv[2:]
end = time.time() + 60
while time.time() < end:
    for name in names:
        hold = name + ".hold"
        try:
            os.rename(name, hold)
            os.symlink(victim, name)
            time.sleep(0.0003)
            os.unlink(name)
            os.rename(hold, name)
        except OSError:
            pass
"""


def swapped_links(d):
    """Another user swaps symbolic links to a file of root's in and out of a folder while root's
    batches walk it: root's file is never written."""
    secret = os.path.join(d, "secret")
    os.mkdir(secret, 0o700)
    victim = os.path.join(secret, "private.mp3")
    make_audio(victim)
    os.chmod(victim, 0o600)
    victim_before = read(victim)
    lib = os.path.join(d, "lib")
    os.mkdir(lib)
    names = []
    first = os.path.join(lib, "t00.mp3")
    make_audio(first, 0.3)
    for i in range(16):
        name = os.path.join(lib, "t%02d.mp3" % i)
        if i:
            shutil.copy(first, name)
        cue_beside(name)
        names.append(name)
    subprocess.run(["chown", "-R", "65534:65534", lib], check=True)
    os.chmod(d, 0o755)
    swapper = subprocess.Popen(NOBODY + [sys.executable, "-c", SWAPPER, victim, *names])
    try:
        for _ in range(3):
            run("waveform", "--store", "--force", "-r", "-j", "2", lib)
            run("subsongs", "--store", "-r", lib)
    finally:
        swapper.kill()
        swapper.wait()
    for name in names:  # put the library back together
        if os.path.exists(name + ".hold"):
            if os.path.islink(name):
                os.unlink(name)
            os.rename(name + ".hold", name)
    check(read(victim) == victim_before, "root's file behind a swapped link is untouched")
    check(os.stat(victim).st_mode & 0o777 == 0o600, "root's file keeps its mode")
    check(not any(n.startswith(".tagwell-") for n in os.listdir(secret)), "nothing written beside root's file")


def held_lock_file(d):
    """Another user's lock file, held or replaced, stalls nothing and switches nothing off."""
    lock = "/run/lock/tagwell-edits.lock"
    song = os.path.join(d, "held.mp3")
    make_audio(song)
    holder = subprocess.Popen(NOBODY + [sys.executable, "-c",
                                        "import fcntl, os, time\n"
                                        "f = os.open(%r, os.O_RDWR | os.O_CREAT, 0o666)\n"
                                        "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                        "print('held', flush=True)\n"
                                        "time.sleep(120)\n" % lock], stdout=subprocess.PIPE)
    try:
        holder.stdout.readline()
        result = run("set", song, "--text", "TIT2=not stalled", timeout=15)
        check(result is not None and result.returncode == 0, f"an edit with the lock file held elsewhere: {result}")
    finally:
        holder.kill()
        holder.wait()
    os.remove(lock)

    # A FIFO in its place: every edit of eight at once lands.
    os.mkfifo(lock, 0o666)
    try:
        for round_ in range(3):
            make_audio(song)
            ids = ["TIT2", "TPE1", "TALB", "TCOM", "TEXT", "TIT3", "TPE2", "TPUB"]
            procs = [subprocess.Popen([TAGWELL, "set", song, "--text", "%s=v%s" % (fid, fid)],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE) for fid in ids]
            codes = [p.wait(timeout=60) for p in procs]
            listing = run("info", song).stdout
            landed = [fid for fid in ids if ("v" + fid).encode() in listing]
            check(codes == [0] * 8 and len(landed) == 8, f"round {round_}: {len(landed)} of 8 edits landed, {codes}")
    finally:
        os.remove(lock)


def held_file_lock(d):
    """Another user holds a lock on the file itself: the batch says what it waits for within
    seconds and stops waiting on the first SIGTERM, the file untouched."""
    songs = [os.path.join(d, n) for n in ("a.mp3", "b.mp3")]
    for song in songs:
        make_audio(song)
    os.chmod(d, 0o755)
    before = read(songs[0])
    holder = subprocess.Popen(NOBODY + [sys.executable, "-c",
                                        "import fcntl, time\n"
                                        "f = open(%r, 'rb')\n"
                                        "fcntl.lockf(f, fcntl.LOCK_SH)\n"
                                        "print('held', flush=True)\n"
                                        "time.sleep(120)\n" % songs[0]], stdout=subprocess.PIPE)
    try:
        holder.stdout.readline()
        batch = subprocess.Popen([TAGWELL, "waveform", "--store", "-j", "1", *songs], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        time.sleep(3)
        waiting = batch.poll() is None
        batch.send_signal(signal.SIGTERM)
        try:
            out, err = batch.communicate(timeout=5)
            stopped = batch.returncode == 128 + signal.SIGTERM
        except subprocess.TimeoutExpired:
            batch.kill()
            out, err = batch.communicate()
            stopped = False
        check(waiting and b"waiting for another program that holds the file locked" in err,
              f"the wait is told: {err!r}")
        check(stopped, f"the first SIGTERM ends the wait: {batch.returncode} {err!r}")
        check(b"1 interrupted (left as they were)" in err and b"1 not started" in err,
              f"the summary tells the interrupted file from failed ones: {err!r}")
        check(read(songs[0]) == before, "the held file is untouched")
    finally:
        holder.kill()
        holder.wait()


def locks_in_namespace():
    for part in (held_lock_file, held_file_lock):
        with tempfile.TemporaryDirectory() as d:
            part(d)


def main():
    if len(sys.argv) > 2 and sys.argv[2] == "--locks":
        locks_in_namespace()
    else:
        with tempfile.TemporaryDirectory() as d:
            placement(d)
        if not IS_ROOT:
            print("SKIP swapped links and locks of another user: they need root to act as a second user")
        else:
            with tempfile.TemporaryDirectory() as d:
                swapped_links(d)
            # The shared lock folder is every user's: the lock parts get one of their own.
            probe = subprocess.run(["unshare", "-m", "true"], capture_output=True)
            inner = None if probe.returncode != 0 else subprocess.run(["unshare", "-m", "sh", "-c",
                                    'mount -t tmpfs tmpfs /run/lock && exec "$0" "$@"', sys.executable,
                                    os.path.abspath(__file__), TAGWELL, "--locks"])
            if inner is None:
                print("SKIP locks: no mount namespace here (unshare -m refused)")
            elif inner.returncode != 0:
                FAILURES.append("lock parts")
    if FAILURES:
        print(len(FAILURES), "failures")
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
