#!/bin/bash
# binary128 / binary64 time of the workloads whose binary128 run is the
# slowest relative to binary64: MATRIX inverse and symmetric eigenvalues of
# order 500 and 1000, PROBIT on 100,000 rows and ten regressors, NLINEAR
# with an exponential term on 20,000 and 100,000 rows. The two engines run
# in turn, binary64 then binary128, RUNS times (default 5). A time is CPU
# seconds (user and system, from wait4) of the script less that of the same
# script without the timed command; binary64 runs the command several
# times and counts the mean, so that its time is well above the clock's
# resolution. Each pair of runs gives one ratio; the medians of the times
# and of the ratios are printed. Never a test.
#
#   bench/binary128_ratios.sh BUILD_DIR [RUNS] [WORKLOAD...]
#
# WORKLOAD: inv500 inv1000 eig500 eig1000 probit nlin20k nlin100k (all by
# default).
set -eu
build=${1:?build directory}
runs=${2:-5}
shift $(($# > 1 ? 2 : 1))
workloads=${*:-inv500 inv1000 eig500 eig1000 probit nlin20k nlin100k}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import math, random, sys
work = sys.argv[1]
random.seed(7)
with open(work + "/probit.txt", "w") as f:
    for _ in range(100000):
        x = [random.gauss(0, 1) for _ in range(10)]
        z = 0.2 + sum((0.1 if j % 2 else -0.1) * (j + 1) / 5 * x[j] for j in range(10))
        y = 1 if z + random.gauss(0, 1) > 0 else 0
        f.write("%d " % y + " ".join("%.6f" % v for v in x) + "\n")
random.seed(1)
with open(work + "/nlin.txt", "w") as f:
    for _ in range(100000):
        x1, x2, x3 = (random.uniform(0, 3) for _ in range(3))
        y = 1 + 0.5 * x1 + 2 * math.exp(-0.3 * x2) + 0.1 * x3 * x3 + random.gauss(0, 0.2)
        f.write("%.6f %.6f %.6f %.6f\n" % (y, x1, x2, x3))
PY

repeats_of() {
  case $1 in
    inv500 | eig500) echo 20 ;;
    inv1000 | eig1000) echo 4 ;;
    *) echo 3 ;;
  esac
}
# script NAME TIMED: the set-up lines come on standard input. NAME.base.vka
# runs them alone, NAME.vka then the timed command (the lines of TIMED) once,
# NAME.dp.vka that command as many times as repeats_of says.
script() {
  local name=$1 timed=$2 setup i
  setup=$(cat)
  printf '%s\nSTOP\n' "$setup" > "$work/$name.base.vka"
  printf '%s\n%s\nSTOP\n' "$setup" "$timed" > "$work/$name.vka"
  {
    printf '%s\n' "$setup"
    for ((i = 0; i < $(repeats_of "$name"); ++i)); do printf '%s\n' "$timed"; done
    echo STOP
  } > "$work/$name.dp.vka"
}
xs="X1 X2 X3 X4 X5 X6 X7 X8 X9 X10"
for n in 500 1000; do
  echo "MATRIX A = NOR($n,$n)" | script inv$n "MATRIX D = INV(A)"
  printf 'MATRIX A = NOR(%d,%d)\nMATRIX S = A+A'"'"'\n' $n $n | script eig$n "MATRIX E = EIGVAL(S)"
done
printf 'SMPL 1 100000\nREAD(%s/probit.txt) Y %s\n' "$work" "$xs" | script probit "?PROBIT Y $xs"
for rows in 20000 100000; do
  printf 'SMPL 1 %d\nREAD(%s/nlin.txt) Y X1 X2 X3\n' $rows "$work" |
    script nlin$((rows / 1000))k "?NLINEAR 1 / NCOEF=5 CONVERGE=1E-5 PITER=0
EQ Y = B1 + B2*X1 + B3*EXP(B4*X2) + B5*X3**2
COEFFICI B1 0.8 B2 0.4 B3 1.5 B4 -0.2 B5 0.2
END"
done
for w in $workloads; do echo "$w $(repeats_of "$w")"; done > "$work/repeats"

python3 - "$build" "$work" "$runs" <<'PY'
import os, statistics, subprocess, sys
build, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
def par_kb(w, prec):
    # Room for five order-1000 matrices, or for the data and the work.
    size = 8 if prec == "dp" else 16
    return 14 * 1000 * 1000 * size // 1024 + 20480 if w[:3] in ("inv", "eig") else size * 25000
def cpu(prec, script, par):
    with open(script[:-4] + ".cmd", "w") as f:
        f.write("{script} out.lst PAR=%d\n" % par)
    entry = "VOSKETX" if prec == "dp" else "VOSKETQX"
    p = subprocess.Popen([build + "/tests/scripts/script_runner",
                          build + "/engine/libvosket%s.so" % prec, entry, script, "-",
                          "--prec=" + prec], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, ru = os.wait4(p.pid, 0)
    return ru.ru_utime + ru.ru_stime
for line in open(work + "/repeats"):
    w, reps = line.split()
    t = {"dp": [], "qp": []}
    for _ in range(runs):
        for prec in ("dp", "qp"):
            par = par_kb(w, prec)
            base = cpu(prec, "%s/%s.base.vka" % (work, w), par)
            if prec == "dp":
                full = cpu(prec, "%s/%s.dp.vka" % (work, w), par)
                t[prec].append(max(full - base, 1e-4) / int(reps))
            else:
                t[prec].append(max(cpu(prec, "%s/%s.vka" % (work, w), par) - base, 1e-4))
    ratios = [q / p for p, q in zip(t["dp"], t["qp"])]
    print("%-9s binary64 %8.4f s  binary128 %8.3f s  ratio %6.1f (%.1f to %.1f)"
          % (w, statistics.median(t["dp"]), statistics.median(t["qp"]),
             statistics.median(ratios), min(ratios), max(ratios)), flush=True)
PY
