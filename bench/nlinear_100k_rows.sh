#!/bin/bash
# Whole-script timing of NLINEAR: a 5-coefficient model on N rows (default
# 100,000) from the same start and with the same relative tolerance (1e-5)
# as R's nls, whose fit is timed in the same run on the same data. The
# NLINEAR time is the script with the estimation less the script that only
# reads the data; the ratio NLINEAR / nls is printed for each engine.
# Never a test.
#
#   bench/nlinear_100k_rows.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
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
        x1, x2, x3 = (random.uniform(0, 3) for _ in range(3))
        y = 1 + 0.5 * x1 + 2 * math.exp(-0.3 * x2) + 0.1 * x3 * x3 + random.gauss(0, 0.2)
        f.write("%.6f %.6f %.6f %.6f\n" % (y, x1, x2, x3))
PY
for run in read nlinear; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y X1 X2 X3"
    if [ "$run" = nlinear ]; then
      echo "NLINEAR 1 / NCOEF=5 CONVERGE=1E-5 PITER=0"
      echo "EQ Y = B1 + B2*X1 + B3*EXP(B4*X2) + B5*X3**2"
      echo "COEFFICI B1 0.8 B2 0.4 B3 1.5 B4 -0.2 B5 0.2"
      echo "END"
    fi
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
time_engine_runs read nlinear | tee "$work/times.txt"
cat > "$work/nls.R" <<'R'
args <- commandArgs(TRUE)
d <- read.table(args[1], col.names = c("Y", "X1", "X2", "X3"))
t <- system.time(fit <- nls(Y ~ B1 + B2 * X1 + B3 * exp(B4 * X2) + B5 * X3^2, data = d,
                            start = list(B1 = 0.8, B2 = 0.4, B3 = 1.5, B4 = -0.2, B5 = 0.2),
                            control = nls.control(tol = 1e-5)))
print(coef(fit))
cat("nls:", t[["elapsed"]], "s wall\n")
R
Rscript "$work/nls.R" "$work/data.txt" | tee "$work/r.txt"
python3 "$(dirname "$0")/step_ratio.py" "$work/times.txt" read nlinear "$work/r.txt" nls NLINEAR "dp qp"
