#!/usr/bin/env python3
"""Whole-script timings of everyday workloads, VOSKET beside its peers.

    bench/peer_ratios.py BUILD_DIR [--runs N] [--only NAME ...] [--list]

Each workload is one script run through each engine library (binary64,
binary128) by the script runner and the same work run by the faster peer
(gretlcli or Rscript) on the same generated data, in turn, N times (default
3); R's data.table is held to one thread, as the engines use. Printed per
workload: the median wall seconds of each program and the
ratios VOSKET / peer. The data are written once into a private folder.
Never a test: the figures depend on the machine.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def write_data(folder):
    """Columns y x1..x9 (whitespace for VOSKET, CSV with a header for peers)."""
    random.seed(1)
    sets = {"s200": (200, 6), "d100k": (100_000, 6), "d1m": (1_000_000, 10)}
    for name, (rows, cols) in sets.items():
        with open(os.path.join(folder, name + ".txt"), "w") as t, open(
            os.path.join(folder, name + ".csv"), "w"
        ) as c:
            c.write(",".join(["y"] + ["x%d" % j for j in range(1, cols)]) + "\n")
            for _ in range(rows):
                x = [random.uniform(0, 10) for _ in range(cols - 1)]
                y = 1 + sum((j + 1) * 0.1 * x[j] for j in range(cols - 1)) + random.gauss(0, 1)
                vals = ["%.6f" % v for v in [y] + x]
                t.write(" ".join(vals) + "\n")
                c.write(",".join(vals) + "\n")


GENR21 = [
    "A1=X1+X2", "A2=X1*X2", "A3=LOG(X1+1)", "A4=EXP(X2/10)", "A5=SQRT(X3)",
    "A6=A1-A2", "A7=A3*A4+A5", "A8=X4**2", "A9=X5/(X6+1)", "A10=ABS(X7-5)",
    "A11=A8+A9+A10", "A12=X8*0.5+X9*0.25", "A13=A12-A11", "A14=A13*A13",
    "A15=LOG(A14+1)", "A16=X1+X2+X3+X4+X5", "A17=A16/5", "A18=Y-A17",
    "A19=A18*A18", "A20=SQRT(A19)", "A21=A20+A1",
]
VARS10 = "Y X1 X2 X3 X4 X5 X6 X7 X8 X9"


def workloads(d):
    """name -> (VOSKET script, peer program, peer script, PAR words dp, qp)."""
    w = {}
    w["do_loop_genr"] = (
        "SET NOECHO\nSAMPLE 1 1\nGENR A=0\nDO #=1,100000\nGENR A=A+#*0.5\nENDO\nPRINT A\n",
        "gretl",
        "scalar a = 0\nloop k=1..100000 --quiet\n  a = a + k*0.5\nendloop\nprint a\n",
        20000, 40000,
    )
    w["small_olsq_loop"] = (
        f"SET NOECHO\nSMPL 1 200\nREAD({d}/s200.txt) Y X1 X2 X3 X4 X5\n"
        "DO #=1,2000\n?OLSQ Y X1 X2 X3 X4 X5\nENDO\n",
        "gretl",
        f'open "{d}/s200.csv" --quiet\nloop 2000 --quiet\n'
        "  ols y const x1 x2 x3 x4 x5 --quiet\nendloop\n",
        20000, 40000,
    )
    genr_lines = "".join("GENR " + g + "\n" for g in GENR21)
    gretl_lines = "".join(
        "series " + g.lower().replace("**", "^").replace("log(", "log(").replace("abs(", "abs(") + "\n"
        for g in GENR21
    )
    w["genr_million"] = (
        f"SET NOECHO\nSMPL 1 1000000\nREAD({d}/d1m.txt) {VARS10}\n{genr_lines}",
        "gretl",
        f'open "{d}/d1m.csv" --quiet\n{gretl_lines}',
        500000, 1000000,
    )
    w["olsq_diagnose_test"] = (
        f"SET NOECHO\nSMPL 1 100000\nREAD({d}/d100k.txt) Y X1 X2 X3 X4 X5\n"
        "OLSQ Y X1 X2 X3 X4 X5\nDIAGNOSE\nTEST X1 = 0\nTEST X2 = 0.2\n"
        "TEST X3 + X4 = 0\nTEST X5 = 1\n",
        "gretl",
        f'open "{d}/d100k.csv" --quiet\nsetobs 1 1 --time-series\nols y const x1 x2 x3 x4 x5\n'
        "modtest --normality\nmodtest --white\nmodtest --autocorr\nreset\n"
        "restrict\n b[x1] = 0\nend restrict\nrestrict\n b[x2] = 0.2\nend restrict\n"
        "restrict\n b[x3] + b[x4] = 0\nend restrict\nrestrict\n b[x5] = 1\nend restrict\n",
        40000, 80000,
    )
    w["write_read_million"] = (
        f"SET NOECHO\nSMPL 1 1000000\nREAD({d}/d1m.txt) {VARS10}\n"
        f"WRITE({d}/back.txt) {VARS10}\nDELETE {VARS10}\nREAD({d}/back.txt) {VARS10}\n",
        "R",
        f'library(data.table)\nsetDTthreads(1)\nx <- fread("{d}/d1m.csv")\nfwrite(x, "{d}/back.csv")\n'
        f'rm(x)\nx <- fread("{d}/back.csv")\n',
        200000, 400000,
    )
    w["read_million"] = (
        f"SET NOECHO\nSMPL 1 1000000\nREAD({d}/d1m.txt) {VARS10}\n",
        "R",
        f'library(data.table)\nsetDTthreads(1)\nx <- fread("{d}/d1m.csv")\n',
        200000, 400000,
    )
    return w


def timed(argv, cwd):
    start = time.perf_counter()
    p = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    elapsed = time.perf_counter() - start
    if p.returncode not in (0, 1):
        sys.stderr.write(p.stdout.decode(errors="replace")[-2000:])
        raise SystemExit(f"{argv[0]} failed with {p.returncode}")
    return elapsed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--list", action="store_true")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    runner = os.path.join(build, "tests/scripts/script_runner")
    with tempfile.TemporaryDirectory() as top:
        # Scripts apart from the data: the runner copies the text files that
        # sit beside a script into each run's folder.
        d, scripts = os.path.join(top, "data"), os.path.join(top, "scripts")
        os.makedirs(d)
        os.makedirs(scripts)
        w = workloads(d)
        if a.list:
            print("\n".join(w))
            return
        names = a.only or list(w)
        write_data(d)
        print(f"{'workload':22} {'dp s':>8} {'qp s':>8} {'peer s':>8} {'dp/peer':>8} {'qp/peer':>8} {'qp/dp':>6}")
        for name in names:
            vk_script, peer, peer_script, par_dp, par_qp = w[name]
            times = {"dp": [], "qp": [], "peer": []}
            for prec, entry, par in (("dp", "VOSKETX", par_dp), ("qp", "VOSKETQX", par_qp)):
                with open(os.path.join(scripts, f"{name}.{prec}.vka"), "w") as f:
                    f.write(vk_script + "STOP\n")
                with open(os.path.join(scripts, f"{name}.{prec}.cmd"), "w") as f:
                    f.write(f"{{script}} out.lst PAR={par}\n")
            ext = ".inp" if peer == "gretl" else ".R"
            peer_file = os.path.join(scripts, name + ext)
            with open(peer_file, "w") as f:
                f.write(peer_script)
            peer_argv = ["gretlcli", "-b", peer_file] if peer == "gretl" else ["Rscript", peer_file]
            for _ in range(a.runs):
                for prec, entry in (("dp", "VOSKETX"), ("qp", "VOSKETQX")):
                    lib = os.path.join(build, f"engine/libvosket{prec}.so")
                    script = os.path.join(scripts, f"{name}.{prec}.vka")
                    times[prec].append(timed([runner, lib, entry, script, "-", f"--prec={prec}"], d))
                times["peer"].append(timed(peer_argv, d))
            m = {k: statistics.median(v) for k, v in times.items()}
            print(
                f"{name:22} {m['dp']:8.2f} {m['qp']:8.2f} {m['peer']:8.2f} "
                f"{m['dp'] / m['peer']:8.2f} {m['qp'] / m['peer']:8.2f} {m['qp'] / m['dp']:6.1f}",
                flush=True,
            )


if __name__ == "__main__":
    main()
