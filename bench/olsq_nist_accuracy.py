#!/usr/bin/env python3
"""Accuracy of OLSQ on the eleven NIST StRD linear regression problems, in
both engines: per problem and build, the smallest log relative error (LRE)
of the coefficients and of the standard errors against the certified
values (capped at 15, the certified digits). Not a test: it prints a report.

    python3 bench/olsq_nist_accuracy.py [BUILD_DIR]

BUILD_DIR holds engine/libvosketdp.so, engine/libvosketqp.so and
tests/scripts/script_runner (default: build). NIST data files come from
/usr/share/gretl/data/nist.
"""
import math
import os
import re
import subprocess
import sys
import tempfile
from decimal import Decimal

NIST = "/usr/share/gretl/data/nist"
# name, regressors (in the script), constant term
# (longest data first: READ into an existing series does not lengthen it)
PROBLEMS = [
    ("Filip", 10, True), ("Pontius", 2, True), ("Norris", 1, True), ("Wampler1", 5, True),
    ("Wampler2", 5, True), ("Wampler3", 5, True), ("Wampler4", 5, True), ("Wampler5", 5, True),
    ("Longley", 6, True), ("NoInt1", 1, False), ("NoInt2", 1, False),
]
# Floors in binary64: the better of two widely used packages; binary128: 14.
FLOOR64 = {"Longley": 12.9, "Norris": 12.3, "Pontius": 12.2, "NoInt1": 14.7, "NoInt2": 15.0,
           "Filip": 8.1, "Wampler1": 9.3, "Wampler2": 13.8, "Wampler3": 9.5, "Wampler4": 8.1,
           "Wampler5": 6.5}


def lines_of(name):
    return open(os.path.join(NIST, name + ".dat")).read().splitlines()


def data_rows(name):
    lines = lines_of(name)
    start = max(i for i, l in enumerate(lines) if l.startswith("Data:"))
    return [l.split() for l in lines[start + 1:] if l.strip()]


def certified(name):
    vals = []
    for l in lines_of(name):
        m = re.match(r"\s+B(\d+)\s+(\S+)\s+(\S+)", l)
        if m:
            vals.append((Decimal(m.group(2)), Decimal(m.group(3))))
    return vals


def script():
    out = []
    for name, k, const in PROBLEMS:
        rows = data_rows(name)
        out.append("SAMPLE 1 %d" % len(rows))
        if name == "Longley":
            regs = ["X%d" % i for i in range(1, 7)]
            out.append("READ Y " + " ".join(regs))
            out += ["  " + " ".join(r) for r in rows]
        else:
            out.append("READ Y X")
            out += ["  " + " ".join(r) for r in rows]
            regs = ["X"] + ["X%d" % d for d in range(2, k + 1)]
            for d in range(2, k + 1):
                out.append("GENR X%d=X**%d" % (d, d))
        opts = "COEF=B STDERR=S" + ("" if const else " NOCONSTANT")
        out.append("?OLSQ Y %s / %s" % (" ".join(regs), opts))
        out.append("SAMPLE 1 %d" % (len(regs) + (1 if const else 0)))
        out.append("GENR BB=B")
        out.append("GENR SS=S")
        out.append("WRITE BB SS / FORMAT=FREE")
    out.append("STOP")
    return "\n".join(out) + "\n"


def lre(x, c):
    if c == 0:
        return 15.0 if x == 0 else min(15.0, max(0.0, -math.log10(float(abs(x)))))
    if x == c:
        return 15.0
    return max(0.0, min(15.0, -math.log10(float(abs(x - c) / abs(c)))))


def run(build, prec, path):
    entry = "VOSKETX" if prec == "dp" else "VOSKETQX"
    with tempfile.TemporaryDirectory() as tmp:
        outfile = os.path.join(tmp, "out.txt")
        env = dict(os.environ, VK_UPDATE_EXPECTED="1")
        subprocess.run([os.path.join(build, "tests/scripts/script_runner"),
                        os.path.join(build, "engine/libvosket%s.so" % prec), entry, path, outfile],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = open(outfile).read().splitlines()
    blocks, cur = [], None
    for l in text:
        if "WRITE BB SS" in l:
            cur = []
            blocks.append(cur)
        elif cur is not None and re.match(r"^ -?\d", l):
            cur.append([Decimal(v) for v in l.split()])
        else:
            cur = None
    return blocks


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "olsq_nist_accuracy.vka")
        open(path, "w").write(script())
        results = {p: run(build, p, path) for p in ("dp", "qp")}
    print("%-9s %-6s %12s %12s %8s" % ("problem", "build", "coef LRE", "stderr LRE", "floor"))
    for i, (name, k, const) in enumerate(PROBLEMS):
        cert = certified(name)
        for prec in ("dp", "qp"):
            blocks = results[prec]
            if i >= len(blocks) or not blocks[i]:
                print("%-9s %-6s %12s" % (name, prec, "failed"))
                continue
            rows = blocks[i]
            if const:
                rows = [rows[-1]] + rows[:-1]
            lb = min(lre(r[0], c[0]) for r, c in zip(rows, cert))
            ls = min(lre(r[1], c[1]) for r, c in zip(rows, cert))
            floor = FLOOR64[name] if prec == "dp" else 14.0
            mark = "" if lb >= floor else "  below floor"
            print("%-9s %-6s %12.1f %12.1f %8.1f%s" % (name, prec, lb, ls, floor, mark))


main()
