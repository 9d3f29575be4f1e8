#!/usr/bin/env python3
"""Compares the coefficient listing of nist_polynomials_certified_digits
(the binary128 lines of its expected output, two values a line: coefficient,
standard error, in list order with the constant last) with the NIST
certified values and prints the log relative error of each; exits 1 when one
is below the floor given. The live check of both engines is
tests/nist/nist_certified_digits.py, whose helpers this uses.

    python3 tests/data/regress/check_certified.py OUTFILE [FLOOR]
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tests", "nist"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import expected_out as eo  # noqa: E402
from nist_certified_digits import certified, listed_estimates, lre  # noqa: E402

PROBLEMS = ["Filip", "Wampler1", "Wampler2", "Wampler3", "Wampler4", "Wampler5", "Norris", "Pontius"]


def main():
    out = eo.expand(eo.split_lines(eo.read_text(sys.argv[1])), "qp")[0]
    floor = float(sys.argv[2]) if len(sys.argv) > 2 else 14.0
    worst = 99.0
    for name, rows in zip(PROBLEMS, listed_estimates(out)):
        cert = certified(name)
        # the listing has the constant last; the certified list has it first
        rows = [rows[-1]] + rows[:-1]
        lb = min(lre(r[0], c[0]) for r, c in zip(rows, cert))
        ls = min(lre(r[1], c[1]) for r, c in zip(rows, cert))
        print("%-9s coefficients %5.1f  standard errors %5.1f" % (name, lb, ls))
        worst = min(worst, lb, ls)
    sys.exit(0 if worst >= floor else 1)


main()
