#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Checks what the build installs, from a place it was not installed to.

--mode install: `cmake --install` into a temporary prefix, which is then moved elsewhere (nothing
may name the folder it was installed to).
--mode deb: `cpack -G DEB` of the build tree (the listing of each development package is
printed), `lintian -I --pedantic` on the packages (no error or warning beyond the overrides the
packages carry; a build without Debian's hardening flags may show the hardening tags), the symbols
files against the libraries, and the packages installed with `dpkg --root` into an empty root.

From there: the examples the development packages ship are built from their installed copies
(the tag library's with find_package(Tagwell) and with pkg-config, the C player and the C display
host with pkg-config) and run, as is the Python host; a C consumer of the display library and the
audio engine is built with find_package(QuavexLibrary, QuavexAudio) and with pkg-config; the
installed tagwell runs `info` on what the example wrote and `waveform` (through its installed
decoding module), its bash completion completes commands and each command's own options; every
program answers --help and --version without a display and has a manual page; the desktop entries
and AppStream files pass desktop-file-validate and appstreamcli; and the installed Quavexbench runs
its scripted tour under a private X server and leaves its screenshots. In deb mode the packages are
then removed (no package may stay in the config-files state) and purged (nothing may be left in
the root).
"""
import argparse
import glob
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

parser = argparse.ArgumentParser()
parser.add_argument("--mode", choices=("install", "deb"), default="install")
for option in ("build-dir", "c-consumer", "cmake", "cpack", "generator", "make-program",
               "cxx", "cc", "pkg-config", "libdir", "config"):
    parser.add_argument("--" + option, required=True)
parser.add_argument("--flags", default="")
parser.add_argument("--version", required=True)
parser.add_argument("--hardened", action="store_true",
                    help="the build used Debian's hardening flags: lintian's hardening tags count")
args = parser.parse_args()
SANITIZED = "-fsanitize" in args.flags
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
    """pkg-config of the installed tree: its files name the prefix they were installed to, which
    the tree may have been moved from."""
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, args.libdir, "pkgconfig"))
    env.pop("PKG_CONFIG_LIBDIR", None)
    return shlex.split(run([args.pkg_config, "--define-variable=prefix=" + prefix, *query], env=env))


def doc(prefix, package):
    return os.path.join(prefix, "share", "doc", package)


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
    """The tag library's installed example both ways; returns a file it wrote a title into."""
    example = os.path.join(doc(prefix, "libtagwell-dev"), "examples")
    build = os.path.join(tmp, "cmake-build")
    cmake_build(example, build, prefix, ["CMAKE_CXX_FLAGS"])
    song = os.path.join(tmp, "cmake.mp3")
    expect_title(os.path.join(build, "tagwell_title"), song, "Über CMake", "find_package(Tagwell)")

    # Static libraries: --static names what they link.
    program = os.path.join(tmp, "tagwell-title-pc")
    run([args.cxx, "-std=c++20", *FLAGS, os.path.join(example, "tagwell_title.cpp"), "-o", program,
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


def check_examples(prefix, tmp, wav):
    """The C player, the C display host and the Python host, as installed."""
    rpath = "-Wl,-rpath," + os.path.join(prefix, args.libdir)
    audio = os.path.join(doc(prefix, "libquavexaudio-dev"), "examples")
    display = os.path.join(doc(prefix, "libquavexlibrary-dev"), "examples")
    player = os.path.join(tmp, "quavex_play")
    run([args.cc, "-std=c11", *FLAGS, os.path.join(audio, "quavex_play.c"), "-o", player,
         *pkg_config(prefix, "--cflags", "--libs", "quavexaudio"), rpath])
    shown = run([player, "--nosound", "--seconds", "0.3", wav])
    if "2.00 s" not in shown or "played" not in shown:
        FAILURES.append(f"quavex_play shows: {shown!r}")

    host = os.path.join(tmp, "quavex_host")
    run([args.cc, "-std=c11", *FLAGS, os.path.join(display, "quavex_host.c"), "-o", host,
         *pkg_config(prefix, "--cflags", "--libs", "quavexlibrary", "quavexaudio", "x11"), rpath])
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    shown = run(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", host, "--nosound", "--frames", "20", wav],
                timeout=900, env=env)
    if f"{2 * 44100 * 4} bytes, selection 0 to {2 * 44100 * 4}" not in shown:
        FAILURES.append(f"quavex_host shows: {shown!r}")

    # The interpreter is no sanitizer build: the Python host runs against a release build only.
    if not SANITIZED:
        shot = os.path.join(tmp, "python-host.png")
        run(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", "/usr/bin/python3",
             os.path.join(display, "quavex_player.py"), "--check", shot,
             "--lib-dir", os.path.join(prefix, args.libdir), wav], timeout=900)
        if not os.path.exists(shot):
            FAILURES.append("the installed Python host left no screenshot")


def check_programs(prefix):
    """Every program answers --help and --version without a display and has a manual page."""
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for program in ("tagwell", "quavexbench", "tagbench", "corvale"):
        path = os.path.join(prefix, "bin", program)
        for option, expected in (("--help", program), ("--version", args.version)):
            result = subprocess.run([path, option], capture_output=True, text=True, timeout=60, env=env)
            if result.returncode != 0 or expected not in result.stdout:
                FAILURES.append(f"{program} {option} without a display: exit {result.returncode}, "
                                f"{result.stdout!r} {result.stderr!r}")
        if not os.path.exists(os.path.join(prefix, "share", "man", "man1", program + ".1.gz")):
            FAILURES.append(f"no manual page for {program}")


def check_desktop_files(prefix):
    entries = sorted(glob.glob(os.path.join(prefix, "share", "applications", "*.desktop")))
    metainfo = sorted(glob.glob(os.path.join(prefix, "share", "metainfo", "*.metainfo.xml")))
    if len(entries) != 3 or len(metainfo) != 3:
        FAILURES.append(f"desktop entries {entries}, metainfo {metainfo}: three of each expected")
    for entry in entries:
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        if result.returncode != 0 or result.stdout.strip():
            FAILURES.append(f"desktop-file-validate {entry}: {result.stdout}{result.stderr}")
        with open(entry, encoding="utf-8") as f:
            types = next((line.split("=", 1)[1].split(";") for line in f if line.startswith("MimeType=")), [])
        if "quavexbench" in entry:
            missing = {"audio/mpeg", "audio/x-wav", "audio/x-aiff", "audio/flac", "audio/ogg",
                       "audio/x-mod", "audio/x-xm", "audio/x-it", "audio/x-s3m"} - set(types)
            if missing:
                FAILURES.append(f"{entry} does not list {sorted(missing)}")
    for info in metainfo:
        result = subprocess.run(["appstreamcli", "validate", "--no-net", info], capture_output=True, text=True)
        if result.returncode != 0:
            FAILURES.append(f"appstreamcli validate {info}: {result.stdout}{result.stderr}")


def check_tagwell(prefix, song, wav):
    tagwell = os.path.join(prefix, "bin", "tagwell")
    if "Über CMake" not in run([tagwell, "info", song]):
        FAILURES.append("tagwell info does not show the consumer's title")
    shown = run([tagwell, "waveform", wav])
    if "points" not in shown:
        FAILURES.append(f"tagwell waveform from the installed tree shows: {shown!r}")
    completion = os.path.join(prefix, "share", "bash-completion", "completions", "tagwell")
    # Each command offers its own options and the batch options, never another command's.
    cases = ((["tagwell", "subs"], {"subsongs"}, set()),
             (["tagwell", "waveform", "--p"], {"--png"}, set()),
             (["tagwell", "waveform", "-"], {"--store", "--force", "-r", "-j", "-0", "--help"}, {"--cue"}),
             (["tagwell", "set", "--"], {"--help"}, {"--cue", "--json", "--store", "--png"}),
             (["tagwell", "info", "--"], {"--json", "--help"}, {"--store", "--png", "--cue"}))
    env = dict(os.environ, PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"])
    for words, expected, foreign in cases:
        script = (f"source {shlex.quote(completion)}; COMP_WORDS=({shlex.join(words)}); "
                  f"COMP_CWORD={len(words) - 1}; _tagwell; echo \"${{COMPREPLY[@]}}\"")
        shown = set(run(["bash", "-c", script], env=env).split())
        if not expected <= shown or shown & foreign:
            FAILURES.append(f"completing {words} gives {sorted(shown)}: {sorted(expected - shown)} "
                            f"missing, {sorted(shown & foreign)} of other commands")
    manual = os.path.join(prefix, "share", "man", "man1", "tagwell.1.gz")
    if os.path.exists(manual):
        page = run(["man", "-l", "-P", "cat", manual], env=dict(os.environ, MANWIDTH="100"))
        for heading in ("SYNOPSIS", "EXAMPLES", "SEE ALSO"):
            if heading not in page:
                FAILURES.append(f"tagwell's manual has no {heading}")
        # Every option `tagwell set --help` names is in the manual.
        for option in set(re.findall(r"--[a-z][a-z0-9-]*", run([tagwell, "set", "--help"]))):
            if option not in page:
                FAILURES.append(f"tagwell's manual does not name set's {option}")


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
    check_examples(prefix, tmp, wav)
    check_tagwell(prefix, song, wav)
    check_programs(prefix)
    check_desktop_files(prefix)
    check_quavexbench(prefix, tmp, wav)


PACKAGES = ["libquavexaudio-dev", "libquavexaudio1", "libquavexlibrary-dev", "libquavexlibrary1",
            "libtagwell-dev", "quavex-tutorials", "quavexbench", "tagwell"]
LIBRARIES = {"libquavexaudio1": "libquavexaudio.so.1", "libquavexlibrary1": "libQuavexLibrary.so.1"}


def lint(debs):
    """lintian -I --pedantic: no error or warning beyond the packages' overrides (hardening tags
    only count in a build with Debian's flags, warnings not in a sanitizer build)."""
    lint = subprocess.run(["lintian", "-I", "--pedantic", "--tag-display-limit", "0", *debs],
                          capture_output=True, text=True, timeout=1200)
    print("== lintian -I --pedantic\n" + lint.stdout, end="")
    for line in lint.stdout.splitlines():
        kind, _, rest = line.partition(": ")
        tag = rest.split(" ")[1] if len(rest.split(" ")) > 1 else ""
        # A sanitizer build is no build to ship: there only errors count.
        counted = ("E",) if SANITIZED else ("E", "W")
        if kind in counted and not (tag.startswith("hardening-") and not args.hardened):
            FAILURES.append(f"lintian: {line}")
    if lint.returncode not in (0, 2):  # 2: tags at the --fail-on level, listed above
        FAILURES.append(f"lintian exited with {lint.returncode}: {lint.stderr}")


def check_symbols(debs, tmp):
    """Each runtime package's symbols file lists exactly what its library exports."""
    for deb in debs:
        package = os.path.basename(deb).split("_")[0]
        if package not in LIBRARIES:
            continue
        unpacked = os.path.join(tmp, "symbols-" + package)
        run(["dpkg-deb", "-R", deb, unpacked])
        library = os.path.join(unpacked, "usr", args.libdir, LIBRARIES[package])
        result = subprocess.run(["dpkg-gensymbols", "-c4", "-p" + package, "-v" + args.version,
                                 "-P" + unpacked, "-e" + library,
                                 "-I" + os.path.join(unpacked, "DEBIAN", "symbols"), "-O/dev/null"],
                                capture_output=True, text=True, cwd=tmp)
        if result.returncode != 0:
            FAILURES.append(f"{package}'s symbols file: {result.stdout}{result.stderr}")


def dpkg(root, *command):
    return run(["dpkg", "--root=" + root, "--log=" + os.path.join(root, "..", "dpkg.log"),
                "--force-not-root", "--force-depends", *command], timeout=600)


def debian_packages(tmp):
    """Makes the packages, checks them, and installs them into an empty root with dpkg; returns
    the root."""
    packages = os.path.join(tmp, "packages")
    os.makedirs(packages)
    run([args.cpack, "-G", "DEB", "--config", os.path.join(args.build_dir, "CPackConfig.cmake"),
         "-B", packages], timeout=1200, cwd=packages)
    debs = sorted(glob.glob(os.path.join(packages, "*.deb")))
    names = [os.path.basename(deb).split("_")[0] for deb in debs]
    if names != PACKAGES:
        FAILURES.append(f"packages {names}, not {PACKAGES}")
    for deb in debs:
        package = os.path.basename(deb).split("_")[0]
        scripts = [name for name in ("preinst", "postinst", "prerm", "postrm")
                   if subprocess.run(["dpkg-deb", "--info", deb, name], capture_output=True).returncode == 0]
        if scripts:
            FAILURES.append(f"{package} has maintainer scripts {scripts}")
        multiarch = run(["dpkg-deb", "--field", deb, "Multi-Arch"]).strip()
        if (package in LIBRARIES) != (multiarch == "same"):
            FAILURES.append(f"{package}: Multi-Arch {multiarch!r}")
        if "-dev_" in deb:
            print(f"== dpkg -c {os.path.basename(deb)}\n" + run(["dpkg", "-c", deb]), end="")
    lint(debs)
    check_symbols(debs, tmp)
    root = os.path.join(tmp, "root")
    for folder in ("info", "updates", "triggers"):
        os.makedirs(os.path.join(root, "var", "lib", "dpkg", folder))
    for file in ("status", "available"):
        open(os.path.join(root, "var", "lib", "dpkg", file), "w").close()
    dpkg(root, "--install", *debs)
    return root


def check_removal(root):
    """Removed, no package stays in the config-files state; purged, nothing is left."""
    dpkg(root, "--remove", *PACKAGES)
    # dpkg-query fails when it finds no package at all, which is what is wanted here.
    states = subprocess.run(["dpkg-query", "--root=" + root, "-W", "-f=${Package} ${db:Status-Abbrev}\n"],
                            capture_output=True, text=True).stdout
    for line in states.splitlines():
        package, _, state = line.partition(" ")
        if state.strip() not in ("", "un", "pn"):
            FAILURES.append(f"{package} is in state {state.strip()!r} after its removal")
    dpkg(root, "--purge", *PACKAGES)
    left = [os.path.relpath(os.path.join(d, f), root) for d, _, files in os.walk(root) for f in files
            if not os.path.relpath(d, root).startswith(os.path.join("var", "lib", "dpkg"))]
    if left:
        FAILURES.append(f"left after the purge: {left}")


with tempfile.TemporaryDirectory() as tmp:
    if args.mode == "install":
        staged = os.path.join(tmp, "staged")
        run([args.cmake, "--install", args.build_dir, "--prefix", staged, "--config", args.config])
        prefix = os.path.join(tmp, "moved", "prefix")
        os.makedirs(os.path.dirname(prefix))
        shutil.move(staged, prefix)
    else:
        root = debian_packages(tmp)
        prefix = os.path.join(root, "usr")
    check_prefix(prefix, tmp)
    if args.mode == "deb":
        check_removal(root)

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
