#!/usr/bin/env python3
"""Every command of the catalogue has a topic in the help file, and the file
keeps the layout HELP reads: "+" and an upper-case name of at most eight
characters opens a topic, "?" closes it, and text lines fit 79 columns."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    catalogue = open(os.path.join(ROOT, "engine/core/command_catalogue.def")).read()
    words = []
    for m in re.finditer(r'^VK_COMMAND\(\s*\d+,\s*\w+,\s*"([^"]*)"', catalogue, re.M):
        w = m.group(1)
        # Spare slots and the lower-case user-menu words are never typed.
        if w and w != "xxxxxxxx" and w.upper() == w:
            words.append(w)
    lines = open(os.path.join(ROOT, "engine/help/vkahelp")).read().split("\n")
    faults = []
    topics = {}
    current = None
    for n, line in enumerate(lines[1:], start=2):
        if line.startswith("+"):
            if current is not None:
                faults.append("line %d: topic %s opens before %s is closed" % (n, line, current))
            current = line[1:9].rstrip()
            if current != current.upper() or not current:
                faults.append("line %d: topic name %r" % (n, current))
            topics[current] = topics.get(current, 0) + 1
        elif line.startswith("?"):
            current = None
        elif len(line) > 79:
            faults.append("line %d is longer than 79 columns" % n)
    faults += ["topic %s appears %d times" % (t, c) for t, c in topics.items() if c > 1]
    faults += ["command %s has no help topic" % w for w in words if w not in topics]
    if len(words) < 100:
        faults.append("only %d commands read from the catalogue" % len(words))
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
