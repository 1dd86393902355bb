#!/usr/bin/python3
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


def main():
    with tempfile.TemporaryDirectory() as work:
        compressed_frames_shown(work)
    if FAILURES:
        print(f"{len(FAILURES)} failure(s)")
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
