#!/bin/bash
# GME (three support points per coefficient and per error, no priors) on a
# generated linear model of N rows (default 200: N multipliers, an N x N
# numerical Hessian) through both engine libraries, against R's optim
# (BFGS, numerical gradient) minimising the same dual on the same data;
# prints the time of each estimation and VOSKET's time divided by R's.
# Times are CPU seconds: the engines' estimation time is the whole script's
# less that of the same script without GME; R's system.time measures optim
# alone. Never a test.
#
#   bench/gme_dual.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
set -eu
build=${1:?build directory}
rows=${2:-200}
par_dp=${3:-20000}
par_qp=${4:-40000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$rows" <<'PY'
import random, sys
random.seed(26)
work, n = sys.argv[1], int(sys.argv[2])
with open(work + "/data.txt", "w") as plain, open(work + "/data.csv", "w") as csv:
    csv.write("y,x1,x2\n")
    for _ in range(n):
        x1, x2 = random.uniform(0, 5), random.uniform(0, 5)
        y = 1 + 2 * x1 - x2 + random.gauss(0, 1)
        row = "%.6f %.6f %.6f" % (y, x1, x2)
        plain.write(row + "\n")
        csv.write(row.replace(" ", ",") + "\n")
PY
for run in read gme; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y X1 X2"
    echo "MATRIX Z = ((-10|0|10)'|(-10|0|10)'|(-10|0|10)')'"
    echo "GENR VA=-3"
    echo "GENR VB=0"
    echo "GENR VC=3"
    echo "COPY VA VB VC V"
    echo "SET NOOUTPUT"
    [ "$run" = gme ] && echo "GME Y X1 X2 / ZENTROPY=Z VENTROPY=V COEF=B"
    echo "SET OUTPUT"
    [ "$run" = gme ] && echo "PRINT B"
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
# The reading script runs twice; the faster run is the baseline.
time_engine_runs read read gme | tee "$work/times"
grep -h -A1 "^ B " "$work"/*.gme.log 2>/dev/null || true
cpu() {
  awk -v k="$1: " 'index($0, k) == 1 && (m == "" || $6 + $9 < m) { m = $6 + $9 } END { print m }' \
    "$work/times"
}
Rscript -e "d <- read.csv('$work/data.csv')
y <- d\$y; X <- cbind(d\$x1, d\$x2, 1); N <- nrow(X)
Z <- matrix(c(-10, 0, 10), 3, 3, byrow = TRUE); v <- c(-3, 0, 3)
f <- function(lam) {
  tau <- -as.vector(t(X) %*% lam)
  sum(y * lam) + sum(log(rowSums(exp(Z * tau)))) + sum(log(rowSums(exp(-outer(lam, v)))))
}
cpu <- function(t) t[['user.self']] + t[['sys.self']]
t <- system.time(o <- optim(rep(0, N), f, method = 'BFGS', control = list(maxit = 1000)))
tau <- -as.vector(t(X) %*% o\$par); P <- exp(Z * tau); P <- P / rowSums(P)
cat('R coefficients', rowSums(Z * P), '\n')
cat(sprintf('R optim %.3f\n', cpu(t)))" | tee "$work/peers"
r=$(awk '$1 == "R" && $2 == "optim" { print $3 }' "$work/peers")
for prec in dp qp; do
  t=$(awk -v a="$(cpu "$prec gme")" -v b="$(cpu "$prec read")" 'BEGIN { printf "%.3f", a - b }')
  awk -v t="$t" -v q="$r" -v what="$prec GME vs R optim of the dual" \
    'BEGIN { printf "%s: %.3f s / %.3f s = ratio %.2f\n", what, t, q, (q > 0 ? t / q : 0) }'
done
