#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# run_python_example.sh PYTHON EXAMPLE MAKE_MUSIC_WAV SHOT.png LIBDIR...
# Makes twenty seconds of music-like sound in a fresh folder and runs the example's unattended
# check on it under a private X server, with the libraries of LIBDIR...; QUAVEX_PRELOAD, when
# set, is preloaded into the interpreter only.
python=$1 example=$2 make_wav=$3 shot=$4
shift 4
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$make_wav" "$d/music.wav" 20 || exit 1
set -- $(for dir in "$@"; do printf ' --lib-dir %s' "$dir"; done)
xvfb-run -a -s "-screen 0 1280x800x24" \
  env ${QUAVEX_PRELOAD:+LD_PRELOAD=$QUAVEX_PRELOAD} "$python" "$example" --check "$shot" "$@" "$d/music.wav"
