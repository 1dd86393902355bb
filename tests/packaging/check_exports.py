#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Checks the dynamic symbol table of shared objects (nm -D): every defined entry is one of the
expected names, global, and every expected name is there.

Usage: check_exports.py NM READELF SPEC...
SPEC is LIBRARY|LANGUAGE|ITEM|ITEM... with LANGUAGE c (names as they are) or c++ (demangled,
without parameters) and ITEMs:
  HEADER:MACRO  the functions declared with MACRO in HEADER are expected (in its namespace)
  names=A,B     these names are expected
  count=N       exactly N names are expected
  soname        the library carries a versioned soname (libNAME.so.N)
"""
import re
import subprocess
import sys

NM, READELF = sys.argv[1], sys.argv[2]
FAILURES = []


def declared(header, macro):
    """Names of the functions declared with macro, qualified by their enclosing namespace."""
    text = open(header, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/|//[^\n]*", "", text, flags=re.S)
    text = re.sub(r"^\s*#[^\n]*", "", text, flags=re.M)
    namespaces = [(m.start(), m.group(1)) for m in re.finditer(r"\bnamespace\s+(\w+)\s*\{", text)]
    names = set()
    for m in re.finditer(r"\b%s\b[^;{(]*?\b([A-Za-z_]\w*)\s*\(" % re.escape(macro), text):
        enclosing = [name for start, name in namespaces if start < m.start()]
        names.add("::".join(enclosing[-1:] + [m.group(1)]))
    return names


def exported(library, demangle):
    """(type letter, name, version node) of every defined entry of the dynamic symbol table; the
    entries that stand for the version nodes themselves are left out."""
    args = [NM, "-D", "--defined-only"] + (["-C"] if demangle else []) + [library]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    entries = []
    for line in out.splitlines():
        _, letter, name = line.split(" ", 2)
        name, _, node = name.partition("@")
        node = node.lstrip("@")
        if letter == "A" and not node:
            continue
        entries.append((letter, name.split("(")[0] if demangle else name, node))
    return entries


def check(spec):
    library, language, *items = spec.split("|")
    expected, count, version = set(), None, None
    for item in items:
        if item.startswith("version="):
            version = item[len("version="):]
        elif item.startswith("names="):
            expected |= set(item[len("names="):].split(","))
        elif item.startswith("count="):
            count = int(item[len("count="):])
        elif item == "soname":
            dynamic = subprocess.run([READELF, "-d", library], check=True, capture_output=True,
                                     text=True).stdout
            soname = re.search(r"\(SONAME\).*\[(.*)\]", dynamic)
            if not soname or not re.fullmatch(r"lib\w+\.so\.\d+", soname.group(1)):
                FAILURES.append(f"{library}: no versioned soname ({soname and soname.group(1)})")
        else:
            header, macro = item.rsplit(":", 1)
            expected |= declared(header, macro)
    if count is not None and len(expected) != count:
        FAILURES.append(f"{library}: {len(expected)} names expected, not {count}: {sorted(expected)}")
    entries = exported(library, language == "c++")
    names = {name for _, name, _ in entries}
    for letter, name, node in entries:
        if name not in expected:
            FAILURES.append(f"{library}: exports {letter} {name}")
        elif not letter.isupper():
            FAILURES.append(f"{library}: {name} is not a global symbol ({letter})")
        elif version is not None and node != version:
            FAILURES.append(f"{library}: {name} carries the version node {node!r}, not {version!r}")
    for name in sorted(expected - names):
        FAILURES.append(f"{library}: does not export {name}")
    print(f"{library}: {len(entries)} dynamic symbols, {len(expected)} expected")


for spec in sys.argv[3:]:
    check(spec)
for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
