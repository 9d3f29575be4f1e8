#!/bin/bash
# Whole-script timing of ROBUST (least absolute errors) on N rows of a
# dependent variable and four regressors with Cauchy errors (default
# 100,000), against quantreg's rq(method = "br") on the same file: READ
# alone and READ followed by ROBUST through each engine library, then R's
# fit alone; prints the times and the ratio of the whole ROBUST run (READ
# included: the fit alone is below the noise of the READ timing) to R's fit.
# Never a test.
#
#   bench/robust_lae_rows.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
set -eu
build=${1:?build directory}
rows=${2:-100000}
par_dp=${3:-200000}
par_qp=${4:-400000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/data.txt" "$rows" <<'PY'
import math, random, sys
random.seed(1)
with open(sys.argv[1], "w") as f:
    for _ in range(int(sys.argv[2])):
        x = [random.uniform(0, 10) for _ in range(4)]
        e = math.tan(math.pi * (random.random() - 0.5))
        y = 1 + sum((j + 1) * 0.5 * x[j] for j in range(4)) + e
        f.write(" ".join("%.6f" % v for v in [y] + x) + "\n")
PY
for run in read robust; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y X1 X2 X3 X4"
    [ "$run" = robust ] && echo "ROBUST Y X1 X2 X3 X4"
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
time_engine_runs read robust | tee "$work/times"
r=$(Rscript -e 'suppressMessages(library(quantreg)); d <- read.table(commandArgs(TRUE)[1]);
  cat(system.time(rq(V1 ~ ., data = d, method = "br"))[["elapsed"]])' "$work/data.txt")
echo "R rq(method=\"br\"): $r s"
for prec in dp qp; do
  awk -v p="$prec" -v r="$r" '$1 == p && $2 == "read:" { a = $3 }
    $1 == p && $2 == "robust:" { b = $3 }
    END { printf "%s: READ + ROBUST %.2f s (READ %.2f s), R fit %.2f s, ratio %.2f\n", p, b, a, r, b / r }' "$work/times"
done
