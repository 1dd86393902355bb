#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Writes the section of tagwell's manual page that gives every command with its options, taken
from the tool itself (`tagwell --help` for the commands, `tagwell COMMAND --help` for each), as a
help2man include file: a command or option added to the tool shows up in the manual by itself.

command_manual.py TAGWELL OUT.h2m
"""
import re
import subprocess
import sys

tool, out = sys.argv[1:3]


def roff(text):
    """Text for a no-fill block: backslashes escaped, no line taken for a request."""
    lines = []
    for line in text.rstrip("\n").split("\n"):
        line = line.replace("\\", "\\e").replace("-", "\\-")
        if line.startswith((".", "'")):
            line = "\\&" + line
        lines.append(line)
    return "\n".join(lines)


def help_of(*words):
    return subprocess.run([tool, *words, "--help"], check=True, capture_output=True, text=True,
                          cwd="/").stdout


overview = help_of()
block = re.search(r"^Commands:\n(.*?)\n\n", overview, re.S | re.M)
commands = []
for line in (block.group(1) if block else "").split("\n"):
    match = re.match(r"  ([a-z][a-z0-9-]*)\b", line)
    if match and match.group(1) not in commands:
        commands.append(match.group(1))
if not commands:
    sys.exit(f"{tool} --help lists no commands")

with open(out, "w", encoding="utf-8") as f:
    f.write("[COMMANDS]\nEach command, with its options, as `tagwell COMMAND \\-\\-help` shows it.\n")
    for command in commands:
        f.write(f'.SS "{command}"\n.nf\n{roff(help_of(command))}\n.fi\n')
