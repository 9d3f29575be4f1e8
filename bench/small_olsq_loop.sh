#!/bin/bash
# 2,000 ?OLSQ of one 200 x 5 regression in a DO loop through both engine
# libraries, and gretl's `ols --quiet` loop on the same data, RUNS times in
# turn (default 5). Printed: each run's CPU seconds (user and system), then
# the medians and the ratios binary128 / binary64 (of the regressions alone
# and of the whole scripts, process start and reading included) and each
# engine / gretl.
# The engines' time is the whole script's less that of the same script that
# only reads the data; gretl's is its stopwatch (wall time) around the loop. Never a
# test.
#
#   bench/small_olsq_loop.sh BUILD_DIR [RUNS] [PAR_DP] [PAR_QP]
set -eu
build=${1:?build directory}
runs=${2:-5}
par_dp=${3:-20000}
par_qp=${4:-40000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
random.seed(1)
with open(sys.argv[1] + "/s200.txt", "w") as t, open(sys.argv[1] + "/s200.csv", "w") as c:
    c.write("y,x1,x2,x3,x4,x5\n")
    for _ in range(200):
        x = [random.uniform(0, 10) for _ in range(5)]
        y = 1 + sum((j + 1) * 0.1 * x[j] for j in range(5)) + random.gauss(0, 1)
        vals = ["%.6f" % v for v in [y] + x]
        t.write(" ".join(vals) + "\n")
        c.write(",".join(vals) + "\n")
PY
for run in read loop; do
  {
    echo "SET NOECHO"
    echo "SMPL 1 200"
    echo "READ($work/s200.txt) Y X1 X2 X3 X4 X5"
    if [ "$run" = loop ]; then
      echo "DO #=1,2000"
      echo "?OLSQ Y X1 X2 X3 X4 X5"
      echo "ENDO"
    fi
    echo "STOP"
  } > "$work/$run.vka"
done
cat > "$work/peer.inp" <<EOF2
open "$work/s200.csv" --quiet
set stopwatch
loop 2000 --quiet
  ols y const x1 x2 x3 x4 x5 --quiet
endloop
printf "gretl loop %.3f\n", \$stopwatch
EOF2
. "$(dirname "$0")/engine_timed_runs.sh"
for ((i = 1; i <= runs; ++i)); do
  time_engine_runs read loop
  if command -v gretlcli > /dev/null; then
    gretlcli -b "$work/peer.inp" 2> /dev/null | grep -E '^gretl loop ' || true
  fi
done | tee "$work/times"
python3 - "$work/times" <<'PY'
import re, statistics, sys
cpu = {}
for line in open(sys.argv[1]):
    m = re.match(r"(\w+) (\w+): [0-9.]+ s wall, ([0-9.]+) s user, ([0-9.]+) s sys", line)
    if m:
        cpu.setdefault((m.group(1), m.group(2)), []).append(float(m.group(3)) + float(m.group(4)))
    m = re.match(r"gretl loop ([0-9.]+)", line)
    if m:
        cpu.setdefault(("gretl", "loop"), []).append(float(m.group(1)))
own = {}
for prec in ("dp", "qp"):
    # Run by run: the loop less the reading of the same round.
    own[prec] = statistics.median(
        l - r for l, r in zip(cpu[(prec, "loop")], cpu[(prec, "read")]))
    print("%s: %.3f s CPU for the 2,000 regressions (median of %d)"
          % (prec, own[prec], len(cpu[(prec, "loop")])))
whole = {prec: statistics.median(cpu[(prec, "loop")]) for prec in ("dp", "qp")}
print("binary128 / binary64: %.2f for the regressions, %.2f for the whole scripts (%.3f s, %.3f s)"
      % (own["qp"] / own["dp"], whole["qp"] / whole["dp"], whole["dp"], whole["qp"]))
if ("gretl", "loop") in cpu:
    g = statistics.median(cpu[("gretl", "loop")])
    print("gretl: %.3f s; binary64 / gretl %.2f, binary128 / gretl %.2f"
          % (g, own["dp"] / g, own["qp"] / g))
PY
