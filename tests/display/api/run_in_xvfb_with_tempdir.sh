#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs COMMAND [ARGS...] TEMPDIR under a private X server, with a fresh folder as last argument
# that is removed afterwards.
d=$(mktemp -d) || exit 1
xvfb-run -a -s "-screen 0 1280x800x24" "$@" "$d"
status=$?
rm -rf "$d"
exit $status
