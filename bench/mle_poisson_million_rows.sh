#!/bin/bash
# MLE TYPE=EPOISSON (the log-link Poisson regression) on a tall data set
# (default 1,000,000 rows, five regressors and a constant) through both
# engine libraries, against R's glm(family = poisson) on the same generated
# data; prints the time of each estimation and VOSKET's time divided by R's.
# Times are CPU seconds (user and system): the engines' estimation time is
# the whole script's less that of the same script that only reads the data;
# R's system.time measures the fit alone. Never a test.
#
#   bench/mle_poisson_million_rows.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
set -eu
build=${1:?build directory}
rows=${2:-1000000}
par_dp=${3:-200000}
par_qp=${4:-400000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$rows" <<'PY'
import math, random, sys
random.seed(11)
work, n = sys.argv[1], int(sys.argv[2])

def poisson(lam):
    k, p, u = 0, math.exp(-lam), random.random()
    s = p
    while u > s:
        k += 1
        p *= lam / k
        s += p
    return k

with open(work + "/data.txt", "w") as plain, open(work + "/data.csv", "w") as csv:
    csv.write("y,x1,x2,x3,x4,x5\n")
    for _ in range(n):
        x = [random.gauss(0, 1) for _ in range(5)]
        y = poisson(math.exp(0.5 + sum((0.1 if j % 2 else -0.1) * x[j] for j in range(5))))
        row = "%d " % y + " ".join("%.6f" % v for v in x)
        plain.write(row + "\n")
        csv.write(row.replace(" ", ",") + "\n")
PY
xs="X1 X2 X3 X4 X5"
for run in read mle; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y $xs"
    [ "$run" = mle ] && echo "?MLE Y $xs / TYPE=EPOISSON"
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
# The reading script runs twice; the faster run is the baseline.
time_engine_runs read read mle | tee "$work/times"
cpu() {
  awk -v k="$1: " 'index($0, k) == 1 && (m == "" || $6 + $9 < m) { m = $6 + $9 } END { print m }' \
    "$work/times"
}
Rscript -e "d <- read.csv('$work/data.csv')
cpu <- function(t) t[['user.self']] + t[['sys.self']]
cat(sprintf('R poisson %.3f\n', cpu(system.time(glm(y ~ x1 + x2 + x3 + x4 + x5, poisson, d)))))" |
  tee "$work/peers"
r=$(awk '$1 == "R" { print $3 }' "$work/peers")
for prec in dp qp; do
  t=$(awk -v a="$(cpu "$prec mle")" -v b="$(cpu "$prec read")" 'BEGIN { printf "%.3f", a - b }')
  awk -v t="$t" -v q="$r" -v what="$prec MLE EPOISSON vs R glm poisson" \
    'BEGIN { printf "%s: %.3f s / %.3f s = ratio %.2f\n", what, t, q, (q > 0 ? t / q : 0) }'
done
