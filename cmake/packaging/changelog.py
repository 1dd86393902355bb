#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Writes the Debian changelog of the packages from the project's git history.

changelog.py SOURCE_DIR OUT VERSION MAINTAINER

One entry for VERSION, dated with the last commit and listing the changes of the main line of the
history, newest first: each commit made on it and what each merged branch brought (the text of its
merge commit after "Merge branch 'NAME': "); merges that say nothing more are left out. Outside a git checkout
(a source tarball) the entry is dated with SOURCE_DATE_EPOCH, else the newest file of the tree.
"""
import os
import re
import subprocess
import sys
import textwrap
import time

source, out, version, maintainer = sys.argv[1:5]


def git(*args):
    result = subprocess.run(["git", "-C", source, *args], capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else None


date = git("log", "-1", "--format=%ct")
changes = []
if date:
    for subject in git("log", "--first-parent", "--format=%s").splitlines():
        match = re.match(r"Merge (?:branch '[^']+'|\S+ into \S+)(?: into \S+)?(?:: (.+))?$", subject)
        if match:
            subject = match.group(1)
        if subject:
            changes.append(subject[0].upper() + subject[1:])
    stamp = int(date)
else:
    stamp = int(os.environ.get("SOURCE_DATE_EPOCH") or
                max(os.path.getmtime(os.path.join(d, f)) for d, _, fs in os.walk(source) for f in fs))
if not changes:
    changes = ["Packages of the Quavex audio tools: the audio engine, the waveform display library, "
               "the tag library, the tagwell tool and the windows."]

lines = [f"quavex ({version}) unstable; urgency=medium", ""]
for change in changes:
    lines += textwrap.wrap(change, width=78, initial_indent="  * ", subsequent_indent="    ",
                           break_on_hyphens=False)
lines += ["", f" -- {maintainer}  {time.strftime('%a, %d %b %Y %H:%M:%S +0000', time.gmtime(stamp))}", ""]
with open(out, "w", encoding="utf-8") as f:
    f.write("\n".join(lines))
