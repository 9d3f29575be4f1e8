#!/usr/bin/env python3
"""Certified-digits check of OLSQ on the eleven NIST StRD linear regression
problems: one script fits them all, runs through the script runner in each
precision asked for, and for each problem the digits that agree with the
certified values are reported, as the smallest log relative error (LRE) of
the coefficients and of their standard errors, capped at 15 (the digits
certified). Fails when a problem falls below its precision's floor.

    nist_certified_digits.py --runner RUNNER --engine-dp LIB --engine-qp LIB
                             [--prec dp] [--prec qp]

ctest runs it once per precision (nist.certified_digits.dp/.qp). The NIST
files come from /usr/share/gretl/data/nist (Debian package gretl-data).
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
from decimal import Decimal

NIST = "/usr/share/gretl/data/nist"
ENTRY = {"dp": "VOSKETX", "qp": "VOSKETQX"}
# name, regressors (in the script), constant term
# (longest data first: READ into an existing series does not lengthen it)
PROBLEMS = [
    ("Filip", 10, True), ("Pontius", 2, True), ("Norris", 1, True), ("Wampler1", 5, True),
    ("Wampler2", 5, True), ("Wampler3", 5, True), ("Wampler4", 5, True), ("Wampler5", 5, True),
    ("Longley", 6, True), ("NoInt1", 1, False), ("NoInt2", 1, False),
]
# Floors, digits of the worse of coefficients and standard errors.
# binary128 reaches the certified digits on every problem (where it shows
# less than 15, the certified value's own rounding is the limit): 14.
# binary64: the digits measured on 2026-12-17 (in the comment; the same in a
# Release and a Debug build, with 1 to 8 OpenMP threads), less half a digit
# for other compilers and libraries.
FLOOR = {
    "qp": {name: 14.0 for name, _, _ in PROBLEMS},
    "dp": {
        "Filip": 6.3,      # 6.89 (standard errors; coefficients 7.63)
        "Pontius": 13.0,   # 13.51
        "Norris": 13.4,    # 13.92
        "Wampler1": 14.5,  # 15
        "Wampler2": 12.7,  # 13.20
        "Wampler3": 13.9,  # 14.45
        "Wampler4": 13.9,  # 14.46
        "Wampler5": 13.9,  # 14.45
        "Longley": 11.9,   # 12.47 (standard errors; coefficients 14.62)
        "NoInt1": 14.2,    # 14.74
        "NoInt2": 14.5,    # 15
    },
}


def lines_of(name):
    path = os.path.join(NIST, name + ".dat")
    if not os.path.exists(path):
        raise SystemExit("%s not found: the NIST StRD files come with the Debian package "
                         "gretl-data (scripts/setup.sh installs it)" % path)
    return open(path).read().splitlines()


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
    """Digits of x that agree with the certified value c (absolute digits
    where c is zero), between 0 and 15."""
    if x == c:
        return 15.0
    err = abs(x - c) / abs(c) if c != 0 else abs(x)
    return max(0.0, min(15.0, -math.log10(float(err))))


def listed_estimates(lines):
    """The (coefficient, standard error) rows each WRITE BB SS listed, in order."""
    blocks, cur = [], None
    for l in lines:
        if "WRITE BB SS" in l:
            cur = []
            blocks.append(cur)
        elif cur is not None and re.match(r"^ -?\d", l):
            cur.append([Decimal(v) for v in l.split()])
        else:
            cur = None
    return blocks


def run(runner, engine, prec, path):
    r = subprocess.run([runner, engine, ENTRY[prec], path, "-", "--prec=" + prec],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise SystemExit("script runner failed (%d): %s" % (r.returncode, r.stderr))
    return listed_estimates(r.stdout.splitlines())


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runner", required=True, help="the script_runner program")
    ap.add_argument("--engine-dp", help="libvosketdp.so")
    ap.add_argument("--engine-qp", help="libvosketqp.so")
    ap.add_argument("--prec", action="append", choices=["dp", "qp"],
                    help="precision to check (repeatable; default both)")
    args = ap.parse_args()
    precs = args.prec or ["dp", "qp"]
    engines = {"dp": args.engine_dp, "qp": args.engine_qp}
    failed = []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "nist_certified_digits.vka")
        with open(path, "w") as f:
            f.write(script())
        print("%-9s %-4s %8s %8s %6s" % ("problem", "prec", "coef", "stderr", "floor"))
        for prec in precs:
            if not engines[prec]:
                raise SystemExit("--engine-%s is needed for --prec %s" % (prec, prec))
            blocks = run(args.runner, engines[prec], prec, path)
            for i, (name, k, const) in enumerate(PROBLEMS):
                cert = certified(name)
                rows = blocks[i] if i < len(blocks) else []
                floor = FLOOR[prec][name]
                if len(rows) != len(cert):
                    print("%-9s %-4s %8s %8s %6.1f  no estimates listed" % (name, prec, "-", "-",
                                                                           floor))
                    failed.append((name, prec))
                    continue
                if const:  # the listing has the constant last, the certified list first
                    rows = [rows[-1]] + rows[:-1]
                lb = min(lre(r[0], c[0]) for r, c in zip(rows, cert))
                ls = min(lre(r[1], c[1]) for r, c in zip(rows, cert))
                mark = ""
                if min(lb, ls) < floor:
                    mark = "  BELOW FLOOR"
                    failed.append((name, prec))
                print("%-9s %-4s %8.2f %8.2f %6.1f%s" % (name, prec, lb, ls, floor, mark))
    if failed:
        print("below floor: " + ", ".join("%s (%s)" % f for f in failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
