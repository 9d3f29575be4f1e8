#!/usr/bin/env python3
"""Writes the NIST StRD linear-regression script tests of tests/scripts/regress
from the NIST data files (/usr/share/gretl/data/nist/*.dat, the StRD files as
distributed by NIST). Run once; each problem's data go to a data file beside
the script (nist_<name>.txt), which the script reads as in/<file>.

    python3 tests/data/regress/make_nist_scripts.py
"""
import os
import re

NIST = "/usr/share/gretl/data/nist"
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "scripts", "regress")


def data_rows(name):
    lines = open(os.path.join(NIST, name + ".dat")).read().splitlines()
    start = max(i for i, l in enumerate(lines) if l.startswith("Data:"))
    rows = []
    for l in lines[start + 1:]:
        if l.strip():
            rows.append(l.split())
    return rows


def read_block(name, names, rows):
    data = "nist_%s.txt" % name.lower()
    with open(os.path.join(OUT, data), "w") as f:
        f.write("".join("  " + " ".join(r) + "\n" for r in rows))
    return ["SAMPLE 1 %d" % len(rows), "READ(in/%s) " % data + " ".join(names)]


def poly(name, degree, var="X"):
    """y on x, x^2 .. x^degree with a constant."""
    out = read_block(name, ["Y", var], data_rows(name))
    regs = [var]
    for d in range(2, degree + 1):
        out.append("GENR %s%d=%s**%d" % (var, d, var, d))
        regs.append("%s%d" % (var, d))
    return out, regs


def certified_digits():
    lines = ["* Coefficients and standard errors of the NIST StRD polynomial problems",
             "* (Filip, Wampler1-5, Norris, Pontius) in full precision, one coefficient",
             "* a line. Data files from /usr/share/gretl/data/nist by",
             "* tests/data/regress/make_nist_scripts.py; check_certified.py compares the",
             "* binary128 listing with the certified values."]
    problems = [("Filip", 10), ("Wampler1", 5), ("Wampler2", 5), ("Wampler3", 5),
                ("Wampler4", 5), ("Wampler5", 5), ("Norris", 1), ("Pontius", 2)]
    for name, deg in problems:
        lines.append("* " + name)
        body, regs = poly(name, deg)
        lines += body
        lines.append("?OLSQ Y %s / COEF=B STDERR=S" % " ".join(regs))
        k = len(regs) + 1
        lines.append("SAMPLE 1 %d" % k)
        lines.append("GENR BB=B")
        lines.append("GENR SS=S")
        lines.append("WRITE BB SS / FORMAT=FREE")
    lines.append("STOP")
    return lines


if __name__ == "__main__":
    with open(os.path.join(OUT, "nist_polynomials_certified_digits.vka"), "w") as f:
        f.write("\n".join(certified_digits()) + "\n")
