#!/usr/bin/env python3
"""WRITE then READ of a tall data set beside data.table's fwrite + fread.

    bench/write_read_fwrite.py BUILD_DIR [--rows N] [--runs K] [--form FREE|DEFAULT]
                               [--before OTHER_BUILD_DIR] [--no-qp]

Writes N rows (default 1,000,000) of ten numbers with six decimals, then runs
K rounds (default 5), each program in a fresh process, one after the other:
the binary64 engine (`READ` the file, `WRITE` the ten series to a new file in
the chosen form, `DELETE` them and `READ` the new file back), the binary128
engine on the same script, and Rscript (`fread`, `fwrite`, `rm`, `fread` of
the written file) with `setDTthreads(1)`. Each program also runs its first
read alone; the cost of the WRITE and the second READ is the run less that
base, taken round by round, so the ratio binary64 / R is paired within each
round (the machine's load moves both alike). Printed: the medians of the
costs (CPU seconds, user + system, and wall seconds), the median of the
paired ratios, and the sizes of the files written. With --before, the
engine libraries of a second build run in the same rounds (the build before
a change), for before and after figures from one run.
Never a test: the figures depend on the machine.
"""
import argparse
import os
import random
import statistics
import tempfile

from bench_process import run

NAMES = "Y X1 X2 X3 X4 X5 X6 X7 X8 X9"


def write_data(folder, rows):
    random.seed(1)
    with open(os.path.join(folder, "rows.txt"), "w") as t, open(
        os.path.join(folder, "rows.csv"), "w"
    ) as c:
        c.write("y,x1,x2,x3,x4,x5,x6,x7,x8,x9\n")
        for _ in range(rows):
            x = [random.uniform(0, 10) for _ in range(9)]
            y = 1 + sum((j + 1) * 0.1 * x[j] for j in range(9)) + random.gauss(0, 1)
            vals = ["%.6f" % v for v in [y] + x]
            t.write(" ".join(vals) + "\n")
            c.write(",".join(vals) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rows", type=int, default=1_000_000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--form", choices=["FREE", "DEFAULT"], default="FREE")
    ap.add_argument("--before", help="a second build whose engine libraries run alongside")
    ap.add_argument("--no-qp", action="store_true")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    runner = os.path.join(build, "tests/scripts/script_runner")
    env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")
    option = " / FORMAT=FREE" if a.form == "FREE" else ""
    with tempfile.TemporaryDirectory() as top:
        data, scripts = os.path.join(top, "data"), os.path.join(top, "scripts")
        os.makedirs(data)
        os.makedirs(scripts)
        write_data(data, a.rows)
        src, back = os.path.join(data, "rows.txt"), os.path.join(data, "back.txt")
        programs = {}
        builds = [("", build)] + ([("before ", os.path.abspath(a.before))] if a.before else [])
        for label, b in builds:
            for prec in ["dp"] if a.no_qp else ["dp", "qp"]:
                entry = "VOSKETX" if prec == "dp" else "VOSKETQX"
                lib = os.path.join(b, f"engine/libvosket{prec}.so")
                par = a.rows * 10 * (8 if prec == "dp" else 16) * 12 // 10 // 1024 + 4096
                for kind in ("base", "full"):
                    body = f"READ({src}) {NAMES}\n"
                    if kind == "full":
                        body += (f"WRITE({back}) {NAMES}{option}\nDELETE {NAMES}\n"
                                 f"READ({back}) {NAMES}\n")
                    name = f"{label.strip() or 'now'}_{prec}_{kind}"
                    with open(os.path.join(scripts, name + ".vka"), "w") as f:
                        f.write(f"SET NOECHO\nSMPL 1 {a.rows}\n{body}STOP\n")
                    with open(os.path.join(scripts, name + ".cmd"), "w") as f:
                        f.write(f"{{script}} out.lst PAR={par}\n")
                    programs[(label + prec, kind)] = [
                        runner, lib, entry, os.path.join(scripts, name + ".vka"), "-",
                        f"--prec={prec}"]
        csv, back_csv = os.path.join(data, "rows.csv"), os.path.join(data, "back.csv")
        for kind in ("base", "full"):
            body = f'x <- fread("{csv}")\n'
            if kind == "full":
                body += f'fwrite(x, "{back_csv}")\nrm(x)\nx <- fread("{back_csv}")\n'
            path = os.path.join(scripts, f"r_{kind}.R")
            with open(path, "w") as f:
                f.write(f"library(data.table)\nsetDTthreads(1)\n{body}")
            programs[("R", kind)] = ["Rscript", path]
        cost = {}
        for _ in range(a.runs):
            for p in dict.fromkeys(k for k, _ in programs):
                base = run(programs[(p, "base")], data, env)
                full = run(programs[(p, "full")], data, env)
                cost.setdefault(p, []).append((full[0] - base[0], full[1] - base[1]))
        print(f"{a.rows} rows x 10, WRITE in the {a.form} form then READ back; "
              f"medians of {a.runs} rounds (each run less its first read alone)")
        print(f"{'program':14} {'CPU s':>8} {'wall s':>8} {'CPU / R':>8} {'wall / R':>9}")
        for p, c in cost.items():
            ratio_cpu = statistics.median(x[0] / r[0] for x, r in zip(c, cost["R"]))
            ratio_wall = statistics.median(x[1] / r[1] for x, r in zip(c, cost["R"]))
            print(f"{p:14} {statistics.median(x[0] for x in c):8.3f} "
                  f"{statistics.median(x[1] for x in c):8.3f} {ratio_cpu:8.2f} {ratio_wall:9.2f}")
        print(f"file sizes: engine {os.path.getsize(back) / 1e6:.0f} MB (last written), "
              f"fwrite {os.path.getsize(back_csv) / 1e6:.0f} MB")


if __name__ == "__main__":
    main()
