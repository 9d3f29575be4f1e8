#!/bin/bash
# Whole-script timing of OLSQ on a tall data set: READ of N rows of 11
# series (default 1,000,000), then the same READ followed by OLSQ on ten
# regressors, through each engine library; prints wall time and peak
# memory of both runs so that what OLSQ adds can be read off. Never a test.
#
#   bench/olsq_million_rows.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
#
# PAR is the work-array size in KB; when the data matrix does not fit in
# what is left of it, OLSQ goes through the "VOSK_2" blocks.
set -eu
build=${1:?build directory}
rows=${2:-1000000}
par_dp=${3:-200000}
par_qp=${4:-400000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/data.txt" "$rows" <<'PY'
import random, sys
random.seed(1)
with open(sys.argv[1], "w") as f:
    for _ in range(int(sys.argv[2])):
        x = [random.uniform(0, 10) for _ in range(10)]
        y = 1 + sum((j + 1) * 0.1 * x[j] for j in range(10)) + random.gauss(0, 1)
        f.write(" ".join("%.6f" % v for v in [y] + x) + "\n")
PY
for run in read olsq; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y X1 X2 X3 X4 X5 X6 X7 X8 X9 X10"
    [ "$run" = olsq ] && echo "OLSQ Y X1 X2 X3 X4 X5 X6 X7 X8 X9 X10"
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
time_engine_runs read olsq
