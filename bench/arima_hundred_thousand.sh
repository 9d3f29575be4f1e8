#!/bin/bash
# Whole-script timing of ARIMA(2,1,1) estimation on a long series (default
# 100,000 observations, simulated by R), through each engine library, against
# R's arima() by conditional sum of squares on the same data in the same run.
# The engine's ARIMA time is the run with ARIMA less the run with READ alone;
# R's is the system.time() of the arima() call. Prints the ratio of user CPU
# seconds (the machine is shared, so wall times are inflated). Never a test.
#
#   bench/arima_hundred_thousand.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
set -eu
build=${1:?build directory}
rows=${2:-100000}
par_dp=${3:-200000}
par_qp=${4:-400000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
Rscript -e "set.seed(1); n <- $rows
y <- cumsum(arima.sim(list(ar = c(0.5, -0.3), ma = 0.4), n - 1))
write(c(0, y) + 0.2 * seq_len(n), '$work/data.txt', ncolumns = 1)"
for run in read arima; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y"
    [ "$run" = arima ] && echo "ARIMA Y / NDIFF=1 NARP=2 NMA=1 NOTABLE COEF=B"
    [ "$run" = arima ] && echo "PRINT B"
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
time_engine_runs read arima | tee "$work/times.txt"
grep -h -A2 "PRINT B" "$work"/dp.arima.log | tail -n 1 | sed 's/^/ dp coefficients:/'
r_user=$(Rscript -e "y <- scan('$work/data.txt', quiet = TRUE)
t <- system.time(f <- arima(y, order = c(2, 1, 1), method = 'CSS', xreg = seq_along(y)))
print(coef(f), digits = 5); cat(t[['user.self']] + t[['sys.self']], '\n')" | tee "$work/r.txt" | tail -n 1)
head -n 2 "$work/r.txt" | sed 's/^/ R coefficients: /'
echo "R arima CSS: $r_user s user+sys"
for prec in dp qp; do
  awk -v p="$prec" -v r="$r_user" '
    $1 == p && $2 == "read:" { read = $6 + $9 }
    $1 == p && $2 == "arima:" { arima = $6 + $9 }
    END { t = arima - read; printf "%s ARIMA: %.3f s user+sys, ratio to R %.3f\n", p, t, t / r }
  ' "$work/times.txt"
done
