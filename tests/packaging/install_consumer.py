#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Checks what the build installs, from a place it was not installed to.

--mode install: `cmake --install` into a temporary prefix, which is then moved elsewhere (nothing
may name the folder it was installed to).
--mode deb: `cpack -G DEB` of the build tree, `lintian` on the packages (no errors), and the
packages unpacked with `dpkg -x` into a temporary root.

From there: the tag library consumer is built with find_package(Tagwell) and with pkg-config, a
C consumer of the display library and the audio engine with find_package(QuavexLibrary,
QuavexAudio) and with pkg-config, and all of them run; the installed tagwell runs `info` on what
the consumer wrote and `waveform` (through its installed decoding module), its bash completion
completes a command and an option, and the installed Quavexbench runs its scripted tour under a
private X server and leaves its screenshots.
"""
import argparse
import glob
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

parser = argparse.ArgumentParser()
parser.add_argument("--mode", choices=("install", "deb"), default="install")
for option in ("build-dir", "consumer", "c-consumer", "cmake", "cpack", "generator", "make-program",
               "cxx", "cc", "pkg-config", "libdir", "config"):
    parser.add_argument("--" + option, required=True)
parser.add_argument("--flags", default="")
args = parser.parse_args()
FLAGS = shlex.split(args.flags)
FAILURES = []


def run(command, timeout=600, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)
    if result.returncode != 0:
        sys.exit(f"FAIL: {shlex.join(command)} exited with {result.returncode}\n"
                 f"{result.stdout}{result.stderr}")
    return result.stdout


def cmake_build(source, build, prefix, language_flags):
    run([args.cmake, "-S", source, "-B", build, "-G", args.generator,
         "-DCMAKE_MAKE_PROGRAM=" + args.make_program, "-DCMAKE_CXX_COMPILER=" + args.cxx,
         "-DCMAKE_C_COMPILER=" + args.cc, "-DCMAKE_BUILD_TYPE=" + args.config,
         "-DCMAKE_PREFIX_PATH=" + prefix, *[f"-D{flag}={args.flags}" for flag in language_flags],
         "-DCMAKE_EXE_LINKER_FLAGS=" + args.flags])
    run([args.cmake, "--build", build])


def pkg_config(prefix, *query):
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, args.libdir, "pkgconfig"))
    env.pop("PKG_CONFIG_LIBDIR", None)
    return shlex.split(run([args.pkg_config, *query], env=env))


def write_wav(path, seconds):
    """Stereo 16-bit 44.1 kHz: a ramp in the first channel, silence in the second."""
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<hh", (i * 97) % 20000 - 10000, 0)
                               for i in range(int(44100 * seconds))))
    return 44100 * seconds * 4


def expect_title(consumer, song, title, way):
    with open(song, "wb") as f:
        f.write(bytes(4096))  # stands in for the audio
    shown = run([consumer, song, title]).strip()
    if shown != title:
        FAILURES.append(f"{way}: the consumer read back {shown!r}, not {title!r}")


def check_tag_library(prefix, tmp):
    """The tag library's consumer both ways; returns a file it wrote a title into."""
    build = os.path.join(tmp, "cmake-build")
    cmake_build(args.consumer, build, prefix, ["CMAKE_CXX_FLAGS"])
    song = os.path.join(tmp, "cmake.mp3")
    expect_title(os.path.join(build, "consumer"), song, "Über CMake", "find_package(Tagwell)")

    # Static libraries: --static names what they link.
    program = os.path.join(tmp, "consumer-pc")
    run([args.cxx, "-std=c++20", *FLAGS, os.path.join(args.consumer, "consumer.cpp"), "-o", program,
         *pkg_config(prefix, "--static", "--cflags", "--libs", "tagwell")])
    expect_title(program, os.path.join(tmp, "pc.mp3"), "Über pkg-config", "pkg-config tagwell")
    return song


def check_shared_libraries(prefix, tmp, wav, wav_bytes):
    """The C consumer of the display library and the audio engine, both ways."""
    build = os.path.join(tmp, "c-build")
    cmake_build(args.c_consumer, build, prefix, ["CMAKE_C_FLAGS"])
    # Libraries outside the loader's search: CMake gives the program a run path to them; with
    # pkg-config the program names it itself.
    program = os.path.join(tmp, "c-consumer-pc")
    run([args.cc, "-std=c11", *FLAGS, os.path.join(args.c_consumer, "c_consumer.c"), "-o", program,
         *pkg_config(prefix, "--cflags", "--libs", "quavexlibrary", "quavexaudio"),
         "-Wl,-rpath," + os.path.join(prefix, args.libdir)])
    for way, consumer in (("find_package", os.path.join(build, "c_consumer")), ("pkg-config", program)):
        shown = run([consumer, wav, str(wav_bytes)])
        if "c_consumer: ok" not in shown:
            FAILURES.append(f"C consumer ({way}) shows: {shown!r}")


def check_tagwell(prefix, song, wav):
    tagwell = os.path.join(prefix, "bin", "tagwell")
    if "Über CMake" not in run([tagwell, "info", song]):
        FAILURES.append("tagwell info does not show the consumer's title")
    shown = run([tagwell, "waveform", wav])
    if "points" not in shown:
        FAILURES.append(f"tagwell waveform from the installed tree shows: {shown!r}")
    completion = os.path.join(prefix, "share", "bash-completion", "completions", "tagwell")
    for words, expected in ((["tagwell", "subs"], "subsongs"), (["tagwell", "waveform", "--p"], "--png")):
        script = (f"source {shlex.quote(completion)}; COMP_WORDS=({shlex.join(words)}); "
                  f"COMP_CWORD={len(words) - 1}; _tagwell; echo \"${{COMPREPLY[@]}}\"")
        env = dict(os.environ, PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"])
        shown = run(["bash", "-c", script], env=env).split()
        if expected not in shown:
            FAILURES.append(f"completing {words} gives {shown}, not {expected}")
    manual = os.path.join(prefix, "share", "man", "man1", "tagwell.1.gz")
    if not os.path.exists(manual):
        FAILURES.append("no manual page for tagwell")


def check_quavexbench(prefix, tmp, wav):
    shots = os.path.join(tmp, "tour")
    # In a sanitizer build, Mesa's driver is unloaded before the leak checker runs, which then
    # cannot name the driver's one-time allocations; the display tests check leaks, this one where
    # the program runs from.
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    run(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24",
         os.path.join(prefix, "bin", "quavexbench"), "--tour", shots, wav], timeout=900, env=env)
    taken = glob.glob(os.path.join(shots, "*.png"))
    if len(taken) < 3:
        FAILURES.append(f"the installed Quavexbench's tour left {len(taken)} screenshots")


def check_prefix(prefix, tmp):
    wav = os.path.join(tmp, "chord.wav")
    wav_bytes = write_wav(wav, 2)
    song = check_tag_library(prefix, tmp)
    check_shared_libraries(prefix, tmp, wav, wav_bytes)
    check_tagwell(prefix, song, wav)
    check_quavexbench(prefix, tmp, wav)


def debian_packages(tmp):
    """Makes the packages, checks them with lintian and unpacks them; the root's usr folder."""
    packages = os.path.join(tmp, "packages")
    os.makedirs(packages)
    run([args.cpack, "-G", "DEB", "--config", os.path.join(args.build_dir, "CPackConfig.cmake"),
         "-B", packages], timeout=1200, cwd=packages)
    debs = sorted(glob.glob(os.path.join(packages, "*.deb")))
    names = [os.path.basename(deb).split("_")[0] for deb in debs]
    expected = ["libquavex-dev", "libquavexaudio1", "libquavexlibrary1", "quavex-windows", "tagwell"]
    if names != expected:
        FAILURES.append(f"packages {names}, not {expected}")
    lint = subprocess.run(["lintian", "--tag-display-limit", "0", *debs], capture_output=True,
                          text=True, timeout=1200)
    print(lint.stdout, end="")
    errors = [line for line in lint.stdout.splitlines() if line.startswith("E:")]
    if errors or lint.returncode != 0:
        FAILURES.append(f"lintian (exit {lint.returncode}): {errors or lint.stderr}")
    root = os.path.join(tmp, "root")
    for deb in debs:
        run(["dpkg", "-x", deb, root])
    return os.path.join(root, "usr")


with tempfile.TemporaryDirectory() as tmp:
    if args.mode == "install":
        staged = os.path.join(tmp, "staged")
        run([args.cmake, "--install", args.build_dir, "--prefix", staged, "--config", args.config])
        prefix = os.path.join(tmp, "moved", "prefix")
        os.makedirs(os.path.dirname(prefix))
        shutil.move(staged, prefix)
    else:
        prefix = debian_packages(tmp)
    check_prefix(prefix, tmp)

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
