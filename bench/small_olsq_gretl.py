#!/usr/bin/env python3
"""A loop of small regressions beside gretl's, paired round by round.

    bench/small_olsq_gretl.py BUILD_DIR [--rows 50] [--regressors 3] [--loops 2000]
                              [--runs 5] [--before OTHER_BUILD_DIR] [--no-qp]

Writes ROWS rows of y and REGRESSORS series, then runs K rounds (default 5),
each program in a fresh process, one after the other: the binary64 engine
(`READ`, then `DO #=1,LOOPS` / `?OLSQ Y X1 ...` / `ENDO`; OLSQ adds the constant), the binary128
engine on the same script, and gretlcli (`ols y const x1 ... --quiet` in a
`loop LOOPS --quiet`, gretl held to one thread). Each program also runs
without the loop; the loop's cost is the run less that base within the same
round, so the ratio engine / gretl is paired (the machine's load moves both
alike). Printed: the medians of the costs (CPU seconds, user + system, and
wall seconds) and of the paired ratios. With --before, the engine libraries
of a second build run in the same rounds. Never a test.
"""
import argparse
import os
import random
import statistics
import tempfile

from bench_process import run


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rows", type=int, default=50)
    ap.add_argument("--regressors", type=int, default=3)
    ap.add_argument("--loops", type=int, default=2000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--before")
    ap.add_argument("--no-qp", action="store_true")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    runner = os.path.join(build, "tests/scripts/script_runner")
    env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")
    xs = [f"X{j}" for j in range(1, a.regressors + 1)]
    with tempfile.TemporaryDirectory() as top:
        data, scripts = os.path.join(top, "data"), os.path.join(top, "scripts")
        os.makedirs(data)
        os.makedirs(scripts)
        random.seed(1)
        txt, csv = os.path.join(data, "s.txt"), os.path.join(data, "s.csv")
        with open(txt, "w") as t, open(csv, "w") as c:
            c.write(",".join(["y"] + [x.lower() for x in xs]) + "\n")
            for _ in range(a.rows):
                x = [random.uniform(0, 10) for _ in xs]
                y = 1 + sum((j + 1) * 0.1 * x[j] for j in range(len(xs))) + random.gauss(0, 1)
                vals = ["%.6f" % v for v in [y] + x]
                t.write(" ".join(vals) + "\n")
                c.write(",".join(vals) + "\n")
        names = " ".join(["Y"] + xs)
        programs = {}
        builds = [("", build)] + ([("before ", os.path.abspath(a.before))] if a.before else [])
        for label, b in builds:
            for prec in ["dp"] if a.no_qp else ["dp", "qp"]:
                entry = "VOSKETX" if prec == "dp" else "VOSKETQX"
                lib = os.path.join(b, f"engine/libvosket{prec}.so")
                for kind in ("base", "full"):
                    body = f"SET NOECHO\nSMPL 1 {a.rows}\nREAD({txt}) {names}\n"
                    if kind == "full":
                        body += f"DO #=1,{a.loops}\n?OLSQ Y {' '.join(xs)}\nENDO\n"
                    name = f"{label.strip() or 'now'}_{prec}_{kind}"
                    with open(os.path.join(scripts, name + ".vka"), "w") as f:
                        f.write(body + "STOP\n")
                    with open(os.path.join(scripts, name + ".cmd"), "w") as f:
                        f.write("{script} out.lst PAR=40000\n")
                    programs[(label + prec, kind)] = [
                        runner, lib, entry, os.path.join(scripts, name + ".vka"), "-",
                        f"--prec={prec}"]
        for kind in ("base", "full"):
            body = f'set omp_num_threads 1\nopen "{csv}" --quiet\n'
            if kind == "full":
                body += (f"loop {a.loops} --quiet\n  ols y const "
                         f"{' '.join(x.lower() for x in xs)} --quiet\nendloop\n")
            path = os.path.join(scripts, f"gretl_{kind}.inp")
            with open(path, "w") as f:
                f.write(body)
            programs[("gretl", kind)] = ["gretlcli", "-b", path]
        cost = {}
        for _ in range(a.runs):
            for p in dict.fromkeys(k for k, _ in programs):
                base = run(programs[(p, "base")], data, env)
                full = run(programs[(p, "full")], data, env)
                cost.setdefault(p, []).append((full[0] - base[0], full[1] - base[1]))
        print(f"{a.loops} OLSQ of {a.rows} x {a.regressors + 1} (constant included); medians of "
              f"{a.runs} rounds (each run less the same script without the loop)")
        print(f"{'program':14} {'CPU s':>8} {'wall s':>8} {'CPU / gretl':>12} {'wall / gretl':>13}")
        for p, c in cost.items():
            g = cost["gretl"]
            print(f"{p:14} {statistics.median(x[0] for x in c):8.3f} "
                  f"{statistics.median(x[1] for x in c):8.3f} "
                  f"{statistics.median(x[0] / r[0] for x, r in zip(c, g)):12.2f} "
                  f"{statistics.median(x[1] / r[1] for x, r in zip(c, g)):13.2f}")


if __name__ == "__main__":
    main()
