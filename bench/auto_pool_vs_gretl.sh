#!/bin/bash
# Whole-script timing of AUTO (Cochrane-Orcutt iterations, first row
# dropped) on ROWS x 5 series and of POOL fixed effects on UNITS x 20
# periods, through each engine library and through gretl (ar1, panel) on
# the same generated data. Each side also runs the reading alone, so that
# the estimation's own time is the difference; the ratio VOSKET/gretl of
# those differences is printed. Never a test.
#
#   bench/auto_pool_vs_gretl.sh BUILD_DIR [ROWS] [UNITS] [PAR_DP] [PAR_QP]
set -eu
build=${1:?build directory}
rows=${2:-1000000}
units=${3:-10000}
par_dp=${4:-400000}
par_qp=${5:-800000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$rows" "$units" <<'PY'
import random, sys
random.seed(1)
work, rows, units = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(work + "/auto.txt", "w") as f, open(work + "/auto.csv", "w") as g:
    g.write("y,x1,x2,x3,x4\n")
    u = 0.0
    for _ in range(rows):
        x = [random.uniform(0, 10) for _ in range(4)]
        u = 0.6 * u + random.gauss(0, 1)
        y = 1 + sum(0.5 * (j + 1) * x[j] for j in range(4)) + u
        line = ["%.6f" % v for v in [y] + x]
        f.write(" ".join(line) + "\n")
        g.write(",".join(line) + "\n")
with open(work + "/pool.txt", "w") as f, open(work + "/pool.csv", "w") as g:
    g.write("y,x1,x2\n")
    for i in range(units):
        a = random.gauss(0, 2)
        for t in range(20):
            x1, x2 = random.uniform(0, 10), random.uniform(0, 10)
            y = a + 0.5 * x1 - 0.3 * x2 + random.gauss(0, 1)
            line = ["%.6f" % v for v in (y, x1, x2)]
            f.write(" ".join(line) + "\n")
            g.write(",".join(line) + "\n")
PY
nobs=$((units * 20))
for run in auto_read auto pool_read pool; do
  case $run in
    auto*) n=$rows; data=auto.txt; vars="Y X1 X2 X3 X4" ;;
    pool*) n=$nobs; data=pool.txt; vars="Y X1 X2" ;;
  esac
  {
    echo "SMPL 1 $n"
    echo "READ($work/$data) $vars"
    [ "$run" = auto ] && echo "AUTO Y X1 X2 X3 X4 / DROP NOPITER"
    [ "$run" = pool ] && echo "POOL Y X1 X2 / NCROSS=$units FIXED OLS"
    echo "STOP"
  } > "$work/$run.vka"
done
printf 'open %s/auto.csv --quiet\n' "$work" > "$work/g_auto_read.inp"
printf 'open %s/auto.csv --quiet\nar1 y const x1 x2 x3 x4\n' "$work" > "$work/g_auto.inp"
printf 'open %s/pool.csv --quiet\nsetobs 20 1:1 --stacked-time-series\n' "$work" \
  > "$work/g_pool_read.inp"
printf 'open %s/pool.csv --quiet\nsetobs 20 1:1 --stacked-time-series\npanel y const x1 x2\n' \
  "$work" > "$work/g_pool.inp"
. "$(dirname "$0")/engine_timed_runs.sh"
time_engine_runs auto_read auto pool_read pool | tee "$work/vosket.times"
for run in auto_read auto pool_read pool; do
  /usr/bin/time -f "gretl $run: %e s wall, %U s user, %S s sys, %M KB peak" \
    gretlcli -b "$work/g_$run.inp" > "$work/g_$run.log" 2>&1 || true
  tail -n 1 "$work/g_$run.log"
done | tee "$work/gretl.times"
# Estimation seconds: time of the run less that of its reading alone, by
# wall clock and by processor time (user + system; steadier on a shared
# machine).
python3 - "$work" <<'PY'
import re, sys
work = sys.argv[1]
wall, cpu = {}, {}
for name in ("vosket.times", "gretl.times"):
    for line in open(f"{work}/{name}"):
        m = re.match(r"(\w+) (\w+): ([\d.]+) s wall, ([\d.]+) s user, ([\d.]+) s sys", line)
        if m:
            key = (m.group(1), m.group(2))
            wall[key] = float(m.group(3))
            cpu[key] = float(m.group(4)) + float(m.group(5))
for est in ("auto", "pool"):
    for label, t in (("wall", wall), ("cpu", cpu)):
        g = t[("gretl", est)] - t[("gretl", est + "_read")]
        for prec in ("dp", "qp"):
            v = t[(prec, est)] - t[(prec, est + "_read")]
            ratio = v / g if g > 0 else float("nan")
            print(f"{est} {prec} {label}: VOSKET {v:.2f} s, gretl {g:.2f} s, ratio {ratio:.2f}")
PY
