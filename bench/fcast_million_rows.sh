#!/bin/bash
# The FCAST step after OLSQ on a tall data set: READ of N rows of Y and nine
# regressors (default 1,000,000) and OLSQ, then the same followed by FCAST
# with PREDICT= and FCSE=, through each engine library, RUNS times in turn
# (default 5); beside them R forms X %*% b on the same data (its stopwatch
# around the product alone). Printed: each run's line, then the medians of
# the FCAST step (the second script less the first, CPU seconds) and its
# ratio to R's product. Never a test.
#
#   bench/fcast_million_rows.sh BUILD_DIR [ROWS] [RUNS] [PAR_DP] [PAR_QP]
set -eu
build=${1:?build directory}
rows=${2:-1000000}
runs=${3:-5}
par_dp=${4:-400000}
par_qp=${5:-800000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$rows" <<'PY'
import random, sys
random.seed(1)
with open(sys.argv[1] + "/data.txt", "w") as t, open(sys.argv[1] + "/data.csv", "w") as c:
    c.write("y," + ",".join("x%d" % j for j in range(1, 10)) + "\n")
    for _ in range(int(sys.argv[2])):
        x = [random.uniform(0, 10) for _ in range(9)]
        y = 1 + sum((j + 1) * 0.1 * x[j] for j in range(9)) + random.gauss(0, 1)
        vals = ["%.6f" % v for v in [y] + x]
        t.write(" ".join(vals) + "\n")
        c.write(",".join(vals) + "\n")
PY
for run in olsq fcast; do
  {
    echo "SET NOECHO"
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y X1 X2 X3 X4 X5 X6 X7 X8 X9"
    echo "GENR YF=0"
    echo "GENR SE=0"
    echo "OLSQ Y X1 X2 X3 X4 X5 X6 X7 X8 X9"
    [ "$run" = fcast ] && echo "?FCAST / PREDICT=YF FCSE=SE"
    echo "STOP"
  } > "$work/$run.vka"
done
cat > "$work/peer.R" <<EOF2
library(data.table)
setDTthreads(1)
d <- fread("$work/data.csv")
X <- cbind(as.matrix(d[, 2:10]), 1)
b <- coef(lm.fit(X, d\$y))
t <- system.time(p <- X %*% b)
cat(sprintf("R product %.3f\n", t[["user.self"]] + t[["sys.self"]]))
EOF2
. "$(dirname "$0")/engine_timed_runs.sh"
for ((i = 1; i <= runs; ++i)); do
  time_engine_runs olsq fcast
  if command -v Rscript > /dev/null; then
    OPENBLAS_NUM_THREADS=1 Rscript "$work/peer.R" 2> /dev/null | grep -E '^R product ' || true
  fi
done | tee "$work/times"
python3 - "$work/times" <<'PY'
import re, statistics, sys
cpu = {}
for line in open(sys.argv[1]):
    m = re.match(r"(\w+) (\w+): [0-9.]+ s wall, ([0-9.]+) s user, ([0-9.]+) s sys", line)
    if m:
        cpu.setdefault((m.group(1), m.group(2)), []).append(float(m.group(3)) + float(m.group(4)))
    m = re.match(r"R product ([0-9.]+)", line)
    if m:
        cpu.setdefault(("R", "product"), []).append(float(m.group(1)))
step = {}
for prec in ("dp", "qp"):
    step[prec] = statistics.median(
        f - o for f, o in zip(cpu[(prec, "fcast")], cpu[(prec, "olsq")]))
    print("%s: FCAST step %.3f s CPU (median of %d)" % (prec, step[prec], len(cpu[(prec, "fcast")])))
print("binary128 / binary64: %.2f" % (step["qp"] / max(step["dp"], 1e-4)))
if ("R", "product") in cpu:
    r = statistics.median(cpu[("R", "product")])
    print("R X %%*%% b: %.3f s; binary64 / R %.2f" % (r, step["dp"] / max(r, 1e-3)))
PY
