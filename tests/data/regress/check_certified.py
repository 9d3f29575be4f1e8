#!/usr/bin/env python3
"""Compares the coefficient listing of nist_polynomials_certified_digits
(the binary128 lines of its expected output, two values a line: coefficient,
standard error, in list order with the constant last) with the NIST certified values and prints
the log relative error of each; exits 1 when one is below the floor given.

    python3 tests/data/regress/check_certified.py OUTFILE [FLOOR]
"""
import math
import re
import sys
from decimal import Decimal

NIST = "/usr/share/gretl/data/nist"
PROBLEMS = ["Filip", "Wampler1", "Wampler2", "Wampler3", "Wampler4", "Wampler5", "Norris", "Pontius"]


def certified(name):
    text = open("%s/%s.dat" % (NIST, name)).read().splitlines()
    vals = []
    for l in text:
        m = re.match(r"\s+B(\d+)\s+(\S+)\s+(\S+)", l)
        if m:
            vals.append((Decimal(m.group(2)), Decimal(m.group(3))))
    return vals


def lre(x, c):
    if c == 0:
        return 15.0 if abs(x) < Decimal("1e-15") else -math.log10(float(abs(x)))
    if x == c:
        return 15.0
    return min(15.0, -math.log10(float(abs(x - c) / abs(c))))


def main():
    # The expected file is shared by both precisions: take the binary128 lines.
    out = [l[4:] if l.startswith("@qp|") else l
           for l in open(sys.argv[1]).read().splitlines() if not l.startswith("@dp|")]
    floor = float(sys.argv[2]) if len(sys.argv) > 2 else 14.0
    blocks, cur = [], None
    for l in out:
        if "WRITE BB SS" in l:
            cur = []
            blocks.append(cur)
        elif cur is not None and re.match(r"^ -?\d", l):
            cur.append([Decimal(v) for v in l.split()])
        else:
            cur = None
    worst = 99.0
    for name, rows in zip(PROBLEMS, blocks):
        cert = certified(name)
        # the listing has the constant last; the certified list has it first
        rows = [rows[-1]] + rows[:-1]
        lb = min(lre(r[0], c[0]) for r, c in zip(rows, cert))
        ls = min(lre(r[1], c[1]) for r, c in zip(rows, cert))
        print("%-9s coefficients %5.1f  standard errors %5.1f" % (name, lb, ls))
        worst = min(worst, lb, ls)
    sys.exit(0 if worst >= floor else 1)


main()
