#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""What a careful user of tagwell notices: compressed frames shown decompressed (the file left
as it was), progress of long work on a terminal only, the version, the option help in columns,
and the tag commands running without the audio backend.

Usage: tool_followups.py TAGWELL
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import zlib
import json

TAGWELL = sys.argv[1]
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL", what)


def run(*args, env=None):
    return subprocess.run([TAGWELL, *args], capture_output=True, timeout=120, env=env)


def syncsafe(n):
    return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])


def tag(version, frames):
    return b"ID3" + bytes([version, 0, 0]) + syncsafe(len(frames)) + frames


def compressed_text_frame(version, fid, text):
    """A text frame (Latin-1) written compressed, as another tagger writes it."""
    plain = b"\0" + text.encode("latin-1")
    packed = zlib.compress(plain)
    if version == 3:  # flags: compression; the body starts with the decompressed size
        body = len(plain).to_bytes(4, "big") + packed
        return fid.encode() + len(body).to_bytes(4, "big") + b"\x00\x80" + body
    # Version 2.4: compression and the data length indicator it needs (syncsafe, before the data).
    body = syncsafe(len(plain)) + packed
    return fid.encode() + syncsafe(len(body)) + b"\x00\x09" + body


def plain_text_frame(version, fid, text):
    body = b"\0" + text.encode("latin-1")
    size = len(body).to_bytes(4, "big") if version == 3 else syncsafe(len(body))
    return fid.encode() + size + b"\0\0" + body


AUDIO = bytes((i * 7 + 3) & 255 for i in range(4000))


def compressed_frames_shown(work):
    for version in (3, 4):
        path = os.path.join(work, f"compressed{version}.mp3")
        title = f"A compressed title in version 2.{version} " + "la " * 20
        data = tag(version, compressed_text_frame(version, "TIT2", title) +
                   plain_text_frame(version, "TPE1", "Plain artist")) + AUDIO
        with open(path, "wb") as f:
            f.write(data)
        before = os.stat(path)
        out = run("info", path)
        text = out.stdout.decode("utf-8", "replace")
        check(out.returncode == 0, f"v2.{version} info status {out.returncode}")
        title_line = next((line for line in text.splitlines() if line.strip().startswith("TIT2")), "")
        check(f'"{title}"' in title_line and "compressed" in title_line,
              f"v2.{version} text shows the decompressed title and the flag: {title_line!r}")
        check('"Plain artist"' in text, f"v2.{version} the plain frame still shown")
        out = run("info", "--json", path)
        frames = {f["id"]: f for f in json.loads(out.stdout)["id3v2"]["frames"]}
        check(frames["TIT2"].get("text") == title, f"v2.{version} JSON text {frames['TIT2'].get('text')!r}")
        check(frames["TIT2"]["flags"]["compressed"], f"v2.{version} JSON keeps the compressed flag")
        with open(path, "rb") as f:
            check(f.read() == data, f"v2.{version} file untouched")
        check(os.stat(path).st_mtime_ns == before.st_mtime_ns, f"v2.{version} file not rewritten")

    # A compressed frame whose data is not zlib: shown without content, the rest still listed.
    path = os.path.join(work, "broken.mp3")
    body = (100).to_bytes(4, "big") + b"not zlib at all"
    broken = b"TIT2" + len(body).to_bytes(4, "big") + b"\x00\x80" + body
    with open(path, "wb") as f:
        f.write(tag(3, broken + plain_text_frame(3, "TPE1", "Still here")) + AUDIO)
    out = run("info", path)
    check(out.returncode == 0 and b'"Still here"' in out.stdout, f"broken compressed frame: {out.stdout!r}")


def run_with_terminal_stderr(*args):
    """Runs tagwell with standard error on a pseudo-terminal; returns (status, stdout, stderr)."""
    master, slave = pty.openpty()
    proc = subprocess.Popen([TAGWELL, *args], stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    err = b""
    while True:
        ready, _, _ = select.select([master], [], [], 120)
        if not ready:
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the terminal closed with the process
            break
        if not chunk:
            break
        err += chunk
    out = proc.stdout.read()
    status = proc.wait(timeout=120)
    os.close(master)
    return status, out, err


def progress_version_help(work):
    wav = os.path.join(work, "long.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "20", "sine", "440"], check=True)
    status, out, err = run_with_terminal_stderr("waveform", wav)
    check(status == 0 and b"bytes" in out, f"waveform on a terminal: {status} {out!r}")
    check(b"100%" in err and b"\r" in err, f"progress shown on a terminal: {err!r}")
    check(b"%" not in out, "progress never on standard output")
    piped = run("waveform", wav)
    check(piped.returncode == 0 and piped.stderr == b"", f"no progress when redirected: {piped.stderr!r}")
    check(piped.stdout.split(b"computed")[0] == out.split(b"computed")[0], "the same result either way")

    version = run("--version")
    check(version.returncode == 0 and version.stdout.decode().startswith("tagwell ") and
          any(c.isdigit() for c in version.stdout.decode()), f"--version: {version.stdout!r}")

    usage = run("set").stderr.decode()
    # The set options' table; the batch options follow in a table of their own.
    options = [line for line in usage.split("Files and folders:")[0].splitlines() if line.startswith("  --")]
    check(len(options) > 10, f"set lists its options: {usage!r}")
    # Each help text starts after the option (and its value) and two spaces, in one column.
    columns = set()
    for line in options:
        head = line[2:].split("  ")[0]
        columns.add(2 + len(head) + len(line[2 + len(head):]) - len(line[2 + len(head):].lstrip(" ")))
    check(len(columns) == 1, f"set help in one column: {sorted(columns)}")


def audio_only_for_decoding(work):
    """The dynamic loader's own account (LD_DEBUG=files) of the libraries each command opens."""
    path = os.path.join(work, "compressed3.mp3")
    wav = os.path.join(work, "long.wav")
    env = dict(os.environ, LD_DEBUG="files")
    for args in (("info", path), ("info", "--json", path), ("dump", path, "TIT2"), ("crc", path)):
        out = run(*args, env=env)
        loaded = out.stderr.decode("utf-8", "replace")
        check(out.returncode == 0, f"{args[0]} runs: {out.returncode}")
        check("quavexaudio" not in loaded and "portaudio" not in loaded and "libjack" not in loaded,
              f"{' '.join(args[:2])} loads no audio library")
    out = run("waveform", wav, env=env)
    check(out.returncode == 0 and "quavexaudio" in out.stderr.decode("utf-8", "replace"),
          "waveform loads the audio backend (and the check sees it)")


def main():
    with tempfile.TemporaryDirectory() as work:
        compressed_frames_shown(work)
        progress_version_help(work)
        audio_only_for_decoding(work)
    if FAILURES:
        print(f"{len(FAILURES)} failure(s)")
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
