#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Writes the Debian symbols file of a shared library of the tree from the built library:

symbols.py LIBRARY PACKAGE DEV_PACKAGE VERSION OUT

Every exported name with the version that brought it (VERSION for names not yet in OUT; names
already in OUT keep theirs), as a binary package's DEBIAN/symbols holds them: C++ names mangled,
so the file is that of one architecture (x86-64; a build for another one regenerates it). Run
it when the interface grows and commit the result (cmake/packaging/*.symbols); the package test
compares the file with the library.
"""
import os
import re
import subprocess
import sys

library, package, dev_package, version, out = sys.argv[1:6]
soname = re.search(r"\(SONAME\).*\[(.*)\]",
                   subprocess.run(["readelf", "-d", library], check=True, capture_output=True,
                                  text=True).stdout).group(1)
known = {}
if os.path.exists(out):
    for line in open(out, encoding="utf-8"):
        match = re.match(r" (\S+) (\S+)$", line.rstrip("\n"))
        if match:
            known[match.group(1)] = match.group(2)

entries = []
dynamic = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True,
                         text=True).stdout
for line in dynamic.splitlines():
    _, letter, name = line.split(" ", 2)
    name, _, node = name.partition("@")
    node = node.lstrip("@")
    if letter == "A" and not node:
        entries.append(f"{name}@{name}")  # the version node itself
        continue
    entries.append(f"{name}@{node or 'Base'}")  # Base: a name without a version node

with open(out, "w", encoding="utf-8") as f:
    f.write(f"{soname} {package} #MINVER#\n* Build-Depends-Package: {dev_package}\n")
    for symbol in sorted(entries):
        f.write(f" {symbol} {known.get(symbol, version)}\n")
