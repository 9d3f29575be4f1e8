#!/usr/bin/env python3
"""READ of a tall text file beside R's data.table::fread, one thread each.

    bench/read_fread.py BUILD_DIR [--rows N] [--runs K] [--no-qp]

Writes N rows (default 1,000,000) of ten numbers with six decimals between
blanks, then runs, K times in turn (default 5), each in a fresh process:
the binary64 engine (`SMPL 1 N`, `READ(file) Y X1 ... X9`), the binary128
engine on the same script, and Rscript with `fread(file)` after
`setDTthreads(1)`. Each program is also run without the read (the engine
on `SMPL 1 N` alone, R loading data.table alone), and the read's cost is
the processor time (user + system, from wait4) of the run with it less that
of the run without it, medians of K; wall time is printed too but moves
with the machine's load. Also printed: the peak resident memory of the
runs with the read. Never a test: the figures depend on the machine.
"""
import argparse
import os
import random
import statistics
import tempfile

from bench_process import run

NAMES = "Y X1 X2 X3 X4 X5 X6 X7 X8 X9"


def write_data(path, rows):
    random.seed(1)
    with open(path, "w") as f:
        for _ in range(rows):
            x = [random.uniform(0, 10) for _ in range(9)]
            y = 1 + sum((j + 1) * 0.1 * x[j] for j in range(9)) + random.gauss(0, 1)
            f.write(" ".join("%.6f" % v for v in [y] + x) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rows", type=int, default=1_000_000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--no-qp", action="store_true", help="leave the binary128 engine out")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    runner = os.path.join(build, "tests/scripts/script_runner")
    env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")
    with tempfile.TemporaryDirectory() as top:
        # The scripts apart from the data: the runner copies the text files
        # that sit beside a script into each run's folder.
        data, scripts = os.path.join(top, "data"), os.path.join(top, "scripts")
        os.makedirs(data)
        os.makedirs(scripts)
        file = os.path.join(data, "rows.txt")
        write_data(file, a.rows)
        programs = {}
        precs = ["dp"] if a.no_qp else ["dp", "qp"]
        for prec in precs:
            entry = "VOSKETX" if prec == "dp" else "VOSKETQX"
            lib = os.path.join(build, f"engine/libvosket{prec}.so")
            # Work array: the values and a fifth more, in kilobytes.
            par = a.rows * 10 * (8 if prec == "dp" else 16) * 6 // 5 // 1024 + 4096
            for kind, body in (("base", ""), ("read", f"READ({file}) {NAMES}\n")):
                name = f"{prec}_{kind}"
                with open(os.path.join(scripts, name + ".vka"), "w") as f:
                    f.write(f"SET NOECHO\nSMPL 1 {a.rows}\n{body}STOP\n")
                with open(os.path.join(scripts, name + ".cmd"), "w") as f:
                    f.write(f"{{script}} out.lst PAR={par}\n")
                script = os.path.join(scripts, name + ".vka")
                programs[name] = [runner, lib, entry, script, "-", f"--prec={prec}"]
        for kind, body in (
            ("base", ""),
            ("read", f'x <- fread("{file}")\nstopifnot(nrow(x) == {a.rows}, ncol(x) == 10)\n'),
        ):
            path = os.path.join(scripts, f"fread_{kind}.R")
            with open(path, "w") as f:
                f.write(f"library(data.table)\nsetDTthreads(1)\n{body}")
            programs[f"fread_{kind}"] = ["Rscript", path]
        times = {k: [] for k in programs}
        for _ in range(a.runs):
            for k, argv in programs.items():
                times[k].append(run(argv, data, env))

        def med(k, i):
            return statistics.median(t[i] for t in times[k])

        print(f"{a.rows} rows x 10, medians of {a.runs} runs; the read's own cost "
              "(run with it less run without it)")
        print(f"{'program':10} {'CPU s':>8} {'wall s':>8} {'peak MiB':>9}")
        cost = {}
        for p in precs + ["fread"]:
            cpu = med(p + "_read", 0) - med(p + "_base", 0)
            wall = med(p + "_read", 1) - med(p + "_base", 1)
            cost[p] = (cpu, wall)
            print(f"{p:10} {cpu:8.3f} {wall:8.3f} {med(p + '_read', 2) / 1024:9.1f}")
        print(f"binary64 / fread: CPU {cost['dp'][0] / cost['fread'][0]:.2f}, "
              f"wall {cost['dp'][1] / cost['fread'][1]:.2f}")
        if "qp" in cost:
            print(f"binary128 / binary64: CPU {cost['qp'][0] / cost['dp'][0]:.2f}, "
                  f"wall {cost['qp'][1] / cost['dp'][1]:.2f}")


if __name__ == "__main__":
    main()
