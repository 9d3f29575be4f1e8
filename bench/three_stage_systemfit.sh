#!/bin/sh
# Whole-script timing of SYSTEM (three-stage least squares, three
# equations, four exogenous variables) on N rows (default 100,000) through
# each engine library, against R's systemfit on the same data in the same
# run; prints both times and their ratio. Never a test.
#
#   bench/three_stage_systemfit.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
#
# The engine's time for the estimate is the run with SYSTEM less the run
# that only reads the data (the fastest of three rounds each); systemfit's
# is the time of its call alone.
set -eu
build=${1:?build directory}
rows=${2:-100000}
par_dp=${3:-200000}
par_qp=${4:-400000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/data.txt" "$rows" <<'PY'
import random, sys
random.seed(1)
with open(sys.argv[1], "w") as f:
    for _ in range(int(sys.argv[2])):
        z = [random.uniform(0, 10) for _ in range(4)]
        e = [random.gauss(0, 1) for _ in range(3)]
        # y1 = 1 + .5 y2 + .3 z1 + e1; y2 = 2 - .4 y3 + .6 z2 + e2;
        # y3 = .5 + .2 y1 + .7 z3 + .3 z4 + e3, solved for the y.
        a1 = 1 + .3 * z[0] + e[0]
        a2 = 2 + .6 * z[1] + e[1]
        a3 = .5 + .7 * z[2] + .3 * z[3] + e[2]
        y1 = (a1 + .5 * a2 - .2 * a3) / (1 + .04)
        y3 = a3 + .2 * y1
        y2 = a2 - .4 * y3
        f.write(" ".join("%.6f" % v for v in [y1, y2, y3] + z) + "\n")
PY
for run in read sys3; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y1 Y2 Y3 Z1 Z2 Z3 Z4"
    if [ "$run" = sys3 ]; then
      echo "SYSTEM 3 Z1 Z2 Z3 Z4 / DN"
      echo "OLSQ Y1 Y2 Z1"
      echo "OLSQ Y2 Y3 Z2"
      echo "OLSQ Y3 Y1 Z3 Z4"
    fi
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
# Three rounds; the fastest of each run counts.
for round in 1 2 3; do time_engine_runs read sys3; done | tee "$work/times.txt"
cat > "$work/peer.R" <<RS
suppressMessages(library(systemfit))
d <- read.table("$work/data.txt", col.names = c("y1", "y2", "y3", "z1", "z2", "z3", "z4"))
t <- system.time(systemfit(list(y1 ~ y2 + z1, y2 ~ y3 + z2, y3 ~ y1 + z3 + z4), "3SLS",
                           inst = ~ z1 + z2 + z3 + z4, data = d, methodResidCov = "noDfCor"))
cat(sprintf("systemfit 3SLS: %.3f s elapsed\n", t[["elapsed"]]))
RS
Rscript "$work/peer.R" | tee "$work/peer.txt"
python3 - "$work/times.txt" "$work/peer.txt" <<'PY'
import re, sys
t = {}
for line in open(sys.argv[1]):
    m = re.match(r"(\w+) (\w+): ([\d.]+) s wall", line)
    if m:
        k = (m.group(1), m.group(2))
        t[k] = min(t.get(k, float("inf")), float(m.group(3)))
peer = float(re.search(r"([\d.]+) s elapsed", open(sys.argv[2]).read()).group(1))
for prec in ("dp", "qp"):
    own = max(t[(prec, "sys3")] - t[(prec, "read")], 0.0)
    print("%s SYSTEM 3SLS: %.3f s; systemfit %.3f s; ratio %.3f" % (prec, own, peer, own / peer))
PY
