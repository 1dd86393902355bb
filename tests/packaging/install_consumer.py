#!/usr/bin/python3
"""Installs the build tree into a temporary prefix, moves the prefix elsewhere (nothing may name
the folder it was installed to), then builds the consumer program against it twice, with
find_package(Tagwell) and with pkg-config, runs both, and runs the installed tagwell tool on what
they wrote (`info`) and on a short WAV file (`waveform`, which loads the installed decoding
module and audio backend).
"""
import argparse
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

parser = argparse.ArgumentParser()
for option in ("build-dir", "consumer", "cmake", "generator", "make-program", "cxx", "pkg-config",
               "libdir", "config"):
    parser.add_argument("--" + option, required=True)
parser.add_argument("--flags", default="")
args = parser.parse_args()
FLAGS = shlex.split(args.flags)
FAILURES = []


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"FAIL: {shlex.join(command)} exited with {result.returncode}\n"
                 f"{result.stdout}{result.stderr}")
    return result.stdout


def expect_title(consumer, song, title, way):
    with open(song, "wb") as f:
        f.write(bytes(4096))  # stands in for the audio
    shown = run([consumer, song, title]).strip()
    if shown != title:
        FAILURES.append(f"{way}: the consumer read back {shown!r}, not {title!r}")


with tempfile.TemporaryDirectory() as tmp:
    staged = os.path.join(tmp, "staged")
    run([args.cmake, "--install", args.build_dir, "--prefix", staged, "--config", args.config])
    prefix = os.path.join(tmp, "moved", "prefix")
    os.makedirs(os.path.dirname(prefix))
    shutil.move(staged, prefix)

    # find_package(Tagwell) -> Tagwell::tagwell
    build = os.path.join(tmp, "cmake-build")
    run([args.cmake, "-S", args.consumer, "-B", build, "-G", args.generator,
         "-DCMAKE_MAKE_PROGRAM=" + args.make_program, "-DCMAKE_CXX_COMPILER=" + args.cxx,
         "-DCMAKE_BUILD_TYPE=" + args.config, "-DCMAKE_PREFIX_PATH=" + prefix,
         "-DCMAKE_CXX_FLAGS=" + args.flags, "-DCMAKE_EXE_LINKER_FLAGS=" + args.flags])
    run([args.cmake, "--build", build])
    song = os.path.join(tmp, "cmake.mp3")
    expect_title(os.path.join(build, "consumer"), song, "Über CMake", "find_package")

    # pkg-config tagwell (static libraries: --static names what they link)
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, args.libdir, "pkgconfig"))
    env.pop("PKG_CONFIG_LIBDIR", None)
    package = shlex.split(run([args.pkg_config, "--static", "--cflags", "--libs", "tagwell"], env=env))
    program = os.path.join(tmp, "consumer-pc")
    run([args.cxx, "-std=c++20", *FLAGS, os.path.join(args.consumer, "consumer.cpp"), "-o", program,
         *package])
    expect_title(program, os.path.join(tmp, "pc.mp3"), "Über pkg-config", "pkg-config")

    # The installed tool reads what the consumer wrote and decodes through its installed module.
    tagwell = os.path.join(prefix, "bin", "tagwell")
    if "Über CMake" not in run([tagwell, "info", song]):
        FAILURES.append("tagwell info does not show the consumer's title")
    chord = os.path.join(tmp, "chord.wav")
    with wave.open(chord, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<hh", (i * 97) % 20000 - 10000, 0) for i in range(88200)))
    shown = run([tagwell, "waveform", chord])
    if "points" not in shown:
        FAILURES.append(f"tagwell waveform from the installed tree shows: {shown!r}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
