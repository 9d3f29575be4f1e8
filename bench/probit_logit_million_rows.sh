#!/bin/bash
# PROBIT and LOGIT on a tall data set (default 1,000,000 rows, ten
# regressors and a constant) through both engine libraries, against gretl's
# probit/logit and R's glm on the same generated data; prints the time of
# each estimation and VOSKET's time divided by each peer's. Times are CPU
# seconds (user and system), which a busy machine disturbs less than wall
# time: the engines' estimation time is the whole script's less that of the
# same script that only reads the data; gretl's stopwatch and R's
# system.time measure the estimation alone. Never a test.
#
#   bench/probit_logit_million_rows.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
set -eu
build=${1:?build directory}
rows=${2:-1000000}
par_dp=${3:-200000}
par_qp=${4:-400000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$rows" <<'PY'
import math, random, sys
random.seed(7)
work, n = sys.argv[1], int(sys.argv[2])
names = ["y"] + ["x%d" % (j + 1) for j in range(10)]
with open(work + "/data.txt", "w") as plain, open(work + "/data.csv", "w") as csv:
    csv.write(",".join(names) + "\n")
    for _ in range(n):
        x = [random.gauss(0, 1) for _ in range(10)]
        z = 0.2 + sum((0.1 if j % 2 else -0.1) * (j + 1) / 5 * x[j] for j in range(10))
        y = 1 if z + random.gauss(0, 1) > 0 else 0
        row = "%d " % y + " ".join("%.6f" % v for v in x)
        plain.write(row + "\n")
        csv.write(row.replace(" ", ",") + "\n")
PY
xs="X1 X2 X3 X4 X5 X6 X7 X8 X9 X10"
for run in read probit logit; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y $xs"
    case $run in
      probit) echo "?PROBIT Y $xs" ;;
      logit) echo "?LOGIT Y $xs" ;;
    esac
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
# The reading script runs twice; the faster run is the baseline.
time_engine_runs read read probit logit | tee "$work/times"
cpu() {
  awk -v k="$1: " 'index($0, k) == 1 && (m == "" || $6 + $9 < m) { m = $6 + $9 } END { print m }' \
    "$work/times"
}

cat > "$work/peer.inp" <<EOF2
open "$work/data.csv" --quiet
set stopwatch
probit y 0 x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 --quiet
printf "gretl probit %.3f\n", \$stopwatch
logit y 0 x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 --quiet
printf "gretl logit %.3f\n", \$stopwatch
EOF2
gretlcli -b "$work/peer.inp" 2>/dev/null | grep -E '^gretl (probit|logit) ' | tee -a "$work/peers"
Rscript -e "d <- read.csv('$work/data.csv')
f <- y ~ x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8 + x9 + x10
cpu <- function(t) t[['user.self']] + t[['sys.self']]
cat(sprintf('R probit %.3f\n', cpu(system.time(glm(f, binomial(link = 'probit'), d)))))
cat(sprintf('R logit %.3f\n', cpu(system.time(glm(f, binomial, d)))))" | tee -a "$work/peers"
peer() { awk -v p="$1" -v m="$2" '$1 == p && $2 == m { print $3 }' "$work/peers"; }
for prec in dp qp; do
  base=$(cpu "$prec read")
  for model in probit logit; do
    t=$(awk -v a="$(cpu "$prec $model")" -v b="$base" 'BEGIN { printf "%.3f", a - b }')
    for p in gretl R; do
      awk -v t="$t" -v q="$(peer $p $model)" -v what="$prec $model vs $p $model" \
        'BEGIN { printf "%s: %.3f s / %.3f s = ratio %.2f\n", what, t, q, (q > 0 ? t / q : 0) }'
    done
  done
done
