#!/bin/bash
# Whole-script timing of HETERO's GARCH(1,1) on a long series (default
# 100,000 observations, simulated by R), through each engine library,
# against gretl's garch command on the same data in the same run. The
# engine's HETERO time is the run with HETERO less the run with READ alone;
# gretl's is its $stopwatch around garch. Prints the ratio of user CPU
# seconds (the machine is shared, so wall times are inflated). Never a test.
#
#   bench/hetero_garch.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
set -eu
build=${1:?build directory}
rows=${2:-100000}
par_dp=${3:-200000}
par_qp=${4:-400000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
Rscript -e "set.seed(1); n <- $rows; e <- numeric(n); h <- 0.05 / (1 - 0.1 - 0.85); p <- 0
for (t in 1:n) { h <- 0.05 + 0.1 * p + 0.85 * h; e[t] <- sqrt(h) * rnorm(1); p <- e[t]^2 }
write(0.1 + e, '$work/data.txt', ncolumns = 1)"
for run in read hetero; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y"
    [ "$run" = hetero ] && echo "HETERO Y / ARCH=1 GARCH=1 PRESAMP PITER=0 COEF=B"
    [ "$run" = hetero ] && echo "PRINT B"
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
time_engine_runs read hetero | tee "$work/times.txt"
grep -h -A2 "PRINT B" "$work"/dp.hetero.log | tail -n 1 | sed 's/^/ dp coefficients:/'
cat > "$work/g.inp" <<INP
nulldata $rows
series y = 0
matrix m = mread("$work/data.mat")
series y = m
set stopwatch
garch 1 1 ; y const
printf "GRETL %.4f\n", \$stopwatch
INP
{ echo "$rows 1"; cat "$work/data.txt"; } > "$work/data.mat"
gretlcli -b "$work/g.inp" > "$work/gretl.log" 2>&1
grep -E "^  (const|alpha|beta)" "$work/gretl.log" | awk '{printf " gretl %s %s\n", $1, $2}'
g_user=$(awk '/^GRETL/ { print $2 }' "$work/gretl.log")
echo "gretl garch: $g_user s"
for prec in dp qp; do
  awk -v p="$prec" -v r="$g_user" '
    $1 == p && $2 == "read:" { read = $6 + $9 }
    $1 == p && $2 == "hetero:" { het = $6 + $9 }
    END { t = het - read; printf "%s HETERO: %.3f s user+sys, ratio to gretl %.3f\n", p, t, t / r }
  ' "$work/times.txt"
done
