#!/bin/bash
# Whole-script timing of STATS / PCORRELA on a tall data set: READ of N rows
# of 10 series (default 1,000,000), then the same READ followed by STATS with
# the correlation matrix, through each engine library; and, when gretlcli is
# installed, gretl's corr on the same file (open alone, then open + corr).
# Prints wall time and peak memory of each run. Never a test.
#
#   bench/stats_million_rows.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP]
#
# PAR is the work-array size in KB.
set -eu
build=${1:?build directory}
rows=${2:-1000000}
par_dp=${3:-200000}
par_qp=${4:-400000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${KEEP:-}" ] && trap - EXIT && echo "$work"
python3 - "$work/data.txt" "$rows" <<'PY'
import random, sys
random.seed(1)
with open(sys.argv[1], "w") as f:
    for _ in range(int(sys.argv[2])):
        f.write(" ".join("%.6f" % random.uniform(0, 10) for _ in range(10)) + "\n")
PY
names="X1 X2 X3 X4 X5 X6 X7 X8 X9 X10"
for run in read stats; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) $names"
    [ "$run" = stats ] && echo "STATS $names / PCORRELA"
    echo "STOP"
  } > "$work/$run.vka"
done
. "$(dirname "$0")/engine_timed_runs.sh"
time_engine_runs read stats
if command -v gretlcli > /dev/null; then
  { echo "$names"; tr ' ' ',' < "$work/data.txt"; } | tr ' ' ',' > "$work/data.csv"
  printf 'open "%s" --quiet\n' "$work/data.csv" > "$work/g_read.inp"
  { cat "$work/g_read.inp"; echo "corr $names"; } > "$work/g_corr.inp"
  for run in read corr; do
    /usr/bin/time -f "gretl $run: %e s wall, %U s user, %S s sys, %M KB peak" \
      gretlcli -b "$work/g_$run.inp" > "$work/g_$run.log" 2>&1 || true
    tail -n 1 "$work/g_$run.log"
  done
fi
