#!/bin/bash
# The exact Durbin-Watson p-value (OLSQ / DWPVALUE) on a series of N rows
# (default 2,000) against R's lmtest::dwtest(exact = TRUE) on the same data,
# timed in the same run. Both find the distribution from the n - k nonzero
# eigenvalues of M A M, which is cubic in the rows. The engine's time is
# the script with the test less the script that only reads the data; R's
# is its own stopwatch around dwtest. The p-values are printed beside the
# times. Never a test.
#
#   bench/dwpvalue_rows.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
#
# binary64 only unless precs="dp qp" is set (binary128 takes minutes at
# 2,000 rows).
set -eu
build=${1:?build directory}
rows=${2:-2000}
par_dp=${3:-200000}
par_qp=${4:-400000}
precs=${precs:-dp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/data.txt" "$rows" <<'PY'
import random, sys
random.seed(3)
e = 0.0
with open(sys.argv[1], "w") as f:
    for t in range(int(sys.argv[2])):
        x = random.uniform(0, 10)
        e = 0.05 * e + random.gauss(0, 1)
        f.write("%.6f %.6f\n" % (1 + 0.5 * x + e, x))
PY
for run in read dwpvalue; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y X"
    if [ "$run" = dwpvalue ]; then
      echo "?OLSQ Y X / DWPVALUE"
      echo "PRINT \$DW \$CDF"
    fi
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
time_engine_runs read dwpvalue | tee "$work/times.txt"
for prec in $precs; do
  grep -A3 'PRINT \$DW' "$work/$prec.dwpvalue.log" | sed "s/^/$prec: /" || true
done
cat > "$work/dw.R" <<'R'
suppressMessages(library(lmtest))
args <- commandArgs(TRUE)
d <- read.table(args[1], col.names = c("Y", "X"))
t <- system.time(r <- dwtest(Y ~ X, data = d, exact = TRUE))
cat("R: DW", format(r$statistic, digits = 7), "p-value", format(r$p.value, digits = 7), "\n")
cat("dwtest:", t[["elapsed"]], "s wall\n")
R
OPENBLAS_NUM_THREADS=1 Rscript "$work/dw.R" "$work/data.txt" | tee "$work/r.txt"
python3 "$(dirname "$0")/step_ratio.py" "$work/times.txt" read dwpvalue "$work/r.txt" dwtest DWPVALUE "$precs"
