#!/usr/bin/env python3
"""Certified-digits check of NLINEAR on the 27 NIST StRD nonlinear
least-squares problems: every problem from both NIST starts, run through the
script runner in each precision asked for, with CONVERGE=1E-14 (binary64) or
1E-25 (binary128) and ITER=5000. For each run the digits that agree with the
certified values are reported as the smallest log relative error (LRE) of
the estimates and of their standard errors (capped at 11, the digits NIST
certifies), and the run fails when a problem falls below its floor.

    nist_nonlinear_digits.py --runner RUNNER --engine-dp LIB --engine-qp LIB
                             [--prec dp] [--prec qp] [--only NAME]

The target is 6 digits in binary64 and 9 in binary128. Excused (no other
program converges there either): MGH09, MGH10 and BoxBOD from start 1; the
binary64 standard errors of Lanczos1, whose sum of squares of 1.4E-25 leaves
binary64 residuals about 3 digits. The data files are NIST's, in
tests/data/nist-nls (public domain).
"""
import argparse
import concurrent.futures
import math
import os
import re
import subprocess
import sys
import tempfile
from decimal import Decimal

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "nist-nls")
ENTRY = {"dp": "VOSKETX", "qp": "VOSKETQX"}
CONVERGE = {"dp": "1E-14", "qp": "1E-25"}
TARGET = {"dp": 6.0, "qp": 9.0}
CAP = 11.0

# Models in the command language, which has SIN and its inverse SIN(z,-1):
# cos(a) is written sin(a + pi/2), arctan(z) is arcsin(z/sqrt(1+z**2)); PI
# and PI2 (2 pi) are series of the script.
MODELS = {
    "Misra1a": "B1*(1-EXP(-B2*X))",
    "Chwirut2": "EXP(-B1*X)/(B2+B3*X)",
    "Chwirut1": "EXP(-B1*X)/(B2+B3*X)",
    "Lanczos3": "B1*EXP(-B2*X) + B3*EXP(-B4*X) + B5*EXP(-B6*X)",
    "Gauss1": "B1*EXP(-B2*X) + B3*EXP(-(X-B4)**2/B5**2) + B6*EXP(-(X-B7)**2/B8**2)",
    "Gauss2": "B1*EXP(-B2*X) + B3*EXP(-(X-B4)**2/B5**2) + B6*EXP(-(X-B7)**2/B8**2)",
    "DanWood": "B1*X**B2",
    "Misra1b": "B1*(1-(1+B2*X/2)**(-2))",
    "Kirby2": "(B1 + B2*X + B3*X**2) / (1 + B4*X + B5*X**2)",
    "Hahn1": "(B1+B2*X+B3*X**2+B4*X**3) / (1+B5*X+B6*X**2+B7*X**3)",
    "Nelson": "B1 - B2*X1*EXP(-B3*X2)",
    "MGH17": "B1 + B2*EXP(-X*B4) + B3*EXP(-X*B5)",
    "Lanczos1": "B1*EXP(-B2*X) + B3*EXP(-B4*X) + B5*EXP(-B6*X)",
    "Lanczos2": "B1*EXP(-B2*X) + B3*EXP(-B4*X) + B5*EXP(-B6*X)",
    "Gauss3": "B1*EXP(-B2*X) + B3*EXP(-(X-B4)**2/B5**2) + B6*EXP(-(X-B7)**2/B8**2)",
    "Misra1c": "B1*(1-(1+2*B2*X)**(-.5))",
    "Misra1d": "B1*B2*X*((1+B2*X)**(-1))",
    "Roszman1": "B1 - B2*X - SIN(B3/(X-B4)/SQRT(1+(B3/(X-B4))**2),-1)/PI",
    "ENSO": ("B1 + B2*SIN(PI2*X/12+PI2/4) + B3*SIN(PI2*X/12) + B5*SIN(PI2*X/B4+PI2/4)"
             " + B6*SIN(PI2*X/B4) + B8*SIN(PI2*X/B7+PI2/4) + B9*SIN(PI2*X/B7)"),
    "MGH09": "B1*(X**2+X*B2) / (X**2+X*B3+B4)",
    "Thurber": "(B1 + B2*X + B3*X**2 + B4*X**3) / (1 + B5*X + B6*X**2 + B7*X**3)",
    "BoxBOD": "B1*(1-EXP(-B2*X))",
    "Rat42": "B1 / (1+EXP(B2-B3*X))",
    "MGH10": "B1 * EXP(B2/(X+B3))",
    "Eckerle4": "(B1/B2) * EXP(-0.5*((X-B3)/B2)**2)",
    "Rat43": "B1 / ((1+EXP(B2-B3*X))**(1/B4))",
    "Bennett5": "B1*(B2+X)**(-1/B3)",
}
EXCUSED = {("MGH09", 1), ("MGH10", 1), ("BoxBOD", 1)}

# Models whose terms can change places (the sum of exponentials of
# Lanczos and MGH17: pairs of an amplitude and its rate) or sign (Eckerle4:
# b1 and b2 together): the fits are the same, so the estimates are compared
# in a canonical form, the pairs ordered by their rates, b1 and b2 positive.
PAIRS = {"Lanczos1": [(0, 1), (2, 3), (4, 5)], "Lanczos2": [(0, 1), (2, 3), (4, 5)],
         "Lanczos3": [(0, 1), (2, 3), (4, 5)], "MGH17": [(1, 3), (2, 4)]}


def canonical(name, rows):
    """rows: (estimate, standard error) per b, in b order."""
    rows = [list(r) for r in rows]
    if name in PAIRS:
        pairs = PAIRS[name]
        groups = sorted(([rows[a], rows[b]] for a, b in pairs), key=lambda g: g[1][0])
        for (a, b), (ra, rb) in zip(pairs, groups):
            rows[a], rows[b] = ra, rb
    if name == "Eckerle4" and rows[1][0] < 0:
        rows[0][0], rows[1][0] = -rows[0][0], -rows[1][0]
    return rows

# Floors (digits of the worse of estimates and standard errors) where a run
# does not reach the target: (problem, start, precision) -> floor. Every run
# reaches it today (2026-12-17: binary64 7.1 to 11 digits, binary128 10.3 to
# 11); a run that falls behind later gets its measured floor here, less half
# a digit, with the reason.
FLOOR = {
}


def lines_of(name):
    return open(os.path.join(DATA, name + ".dat")).read().splitlines()


def data_rows(name):
    lines = lines_of(name)
    start = max(i for i, l in enumerate(lines) if l.startswith("Data:"))
    return [l.split() for l in lines[start + 1:] if l.strip()]


def parameters(name):
    """(start 1, start 2, certified estimate, certified standard error) per b."""
    out = []
    for l in lines_of(name):
        m = re.match(r"\s+b(\d+)\s+=\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s*$", l)
        if m:
            out.append((m.group(2), m.group(3), Decimal(m.group(4)), Decimal(m.group(5))))
    return out


def script(name, start, prec):
    rows = data_rows(name)
    params = parameters(name)
    k = len(params)
    cols = "Y X1 X2" if name == "Nelson" else "Y X"
    out = ["SMPL 1 %d" % len(rows), "READ " + cols]
    out += ["  " + " ".join(r) for r in rows]
    dep = "Y"
    if name == "Nelson":
        out.append("GENR LY=LOG(Y)")
        dep = "LY"
    if name == "Roszman1":
        out.append("GENR PI=2*SIN(1,-1)")
    if name == "ENSO":
        out.append("GENR PI2=4*SIN(1,-1)")
    out.append("NLINEAR 1 / NCOEF=%d COEF=B STDERR=SE NODN OPGCOV PITER=0 CONVERGE=%s ITER=5000"
               % (k, CONVERGE[prec]))
    out.append("EQ %s = %s" % (dep, MODELS[name]))
    out.append("COEFFICI " + " ".join("B%d %s" % (i + 1, p[start - 1])
                                      for i, p in enumerate(params)))
    out += ["SMPL 1 %d" % k, "GENR BB=B", "GENR SS=SE", "WRITE BB SS / FORMAT=FREE", "STOP"]
    return "\n".join(out) + "\n"


def order(name):
    """The coefficients in the order the estimation lists them: their first
    appearance in the model (0-based indices of b1, b2, ...)."""
    seen = []
    for m in re.finditer(r"B(\d+)", MODELS[name]):
        i = int(m.group(1)) - 1
        if i not in seen:
            seen.append(i)
    return seen


def lre(x, c):
    if x == c:
        return CAP
    err = abs(x - c) / abs(c)
    return max(0.0, min(CAP, -math.log10(float(err))))


def listed(lines):
    rows, on = [], False
    for l in lines:
        if "WRITE BB SS" in l:
            on = True
        elif on and re.match(r"^ -?\d", l):
            try:
                rows.append([Decimal(v) for v in l.split()])
            except ArithmeticError:
                rows.append([Decimal("NaN"), Decimal("NaN")])
        elif on and rows:
            break
    return rows


def run_one(runner, engine, prec, name, start, tmp):
    path = os.path.join(tmp, "%s_%d_%s.vka" % (name, start, prec))
    with open(path, "w") as f:
        f.write(script(name, start, prec))
    r = subprocess.run([runner, engine, ENTRY[prec], path, "-", "--prec=" + prec],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = r.stdout.splitlines()
    warnings = sorted({l.strip() for l in lines if "...WARNING" in l or "...ERROR" in l})
    rows = listed(lines)
    cert = [(c[2], c[3]) for c in parameters(name)]
    if r.returncode != 0 or len(rows) != len(cert) or any(len(x) != 2 for x in rows):
        return None, None, warnings or ["no estimates listed (rc %d)" % r.returncode]
    try:
        in_b_order = [None] * len(rows)
        for j, i in enumerate(order(name)):
            in_b_order[i] = rows[j]
        rows = canonical(name, in_b_order)
        cert = canonical(name, cert)
        lb = min(lre(x[0], c[0]) for x, c in zip(rows, cert))
        ls = min(lre(x[1], c[1]) for x, c in zip(rows, cert))
    except (ArithmeticError, ValueError):
        return None, None, warnings or ["estimates not numbers"]
    return lb, ls, warnings


def floor_of(name, start, prec):
    if (name, start) in EXCUSED:
        return 0.0
    return FLOOR.get((name, start, prec), TARGET[prec])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runner", required=True, help="the script_runner program")
    ap.add_argument("--engine-dp", help="libvosketdp.so")
    ap.add_argument("--engine-qp", help="libvosketqp.so")
    ap.add_argument("--prec", action="append", choices=["dp", "qp"])
    ap.add_argument("--only", action="append", help="run this problem only (repeatable)")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    precs = args.prec or ["dp", "qp"]
    engines = {"dp": args.engine_dp, "qp": args.engine_qp}
    names = args.only or list(MODELS)
    failed = []
    with tempfile.TemporaryDirectory() as tmp:
        jobs = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for prec in precs:
                if not engines[prec]:
                    raise SystemExit("--engine-%s is needed for --prec %s" % (prec, prec))
                for name in names:
                    for start in (1, 2):
                        jobs.append((prec, name, start, pool.submit(
                            run_one, args.runner, engines[prec], prec, name, start, tmp)))
        print("%-9s %-5s %-4s %6s %6s %6s" % ("problem", "start", "prec", "coef", "stderr",
                                              "floor"))
        for prec, name, start, fut in jobs:
            lb, ls, warnings = fut.result()
            floor = floor_of(name, start, prec)
            sfloor = floor
            if name == "Lanczos1" and prec == "dp":
                sfloor = 0.0
            note = ("  " + "; ".join(warnings)) if warnings else ""
            if lb is None:
                bad = floor > 0
                print("%-9s %-5d %-4s %6s %6s %6.1f%s%s" % (name, start, prec, "-", "-", floor,
                                                           "  BELOW FLOOR" if bad else "", note))
            else:
                bad = lb < floor or ls < sfloor
                print("%-9s %-5d %-4s %6.2f %6.2f %6.1f%s%s" % (name, start, prec, lb, ls, floor,
                                                               "  BELOW FLOOR" if bad else "",
                                                               note))
            if bad:
                failed.append("%s start %d (%s)" % (name, start, prec))
    if failed:
        print("below floor: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
