#!/bin/bash
# Whole-script timing of OLSQ on a tall data set: READ of N rows of 11
# series (default 1,000,000), then the same READ followed by OLSQ on ten
# regressors, through each engine library; prints wall time and peak
# memory of both runs so that what OLSQ adds can be read off. Beside them,
# RUNS times in turn (default 5), one serial dsyrk of X'X (OpenBLAS, one
# thread) on the same rows and the constant, timed alone; printed at the
# end: the medians of what OLSQ adds (CPU seconds) and binary64's ratio to
# the dsyrk, paired run by run, in CPU seconds (user and system) and in user
# seconds alone (the system time of the process, mostly READ's page faults,
# varies by tenths of a second on a busy machine). With BEFORE_DIR, the
# engine libraries of that build run in the same rounds. Never a test.
#
#   bench/olsq_million_rows.sh BUILD_DIR [ROWS] [PAR_DP] [PAR_QP] [RUNS] [BEFORE_DIR] [REPEAT]
#
# With REPEAT, the second script runs OLSQ that many times (binary64 only;
# binary128 once) and what OLSQ adds is divided by it, so that the varying
# cost of READ weighs less on the step.
#
# PAR is the work-array size in KB; when the data matrix does not fit in
# what is left of it, OLSQ goes through the "VOSK_2" blocks.
set -eu
build=${1:?build directory}
rows=${2:-1000000}
par_dp=${3:-200000}
par_qp=${4:-400000}
runs=${5:-5}
before=${6:-}
repeat=${7:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/data.txt" "$rows" <<'PY'
import random, sys
random.seed(1)
with open(sys.argv[1], "w") as f:
    for _ in range(int(sys.argv[2])):
        x = [random.uniform(0, 10) for _ in range(10)]
        y = 1 + sum((j + 1) * 0.1 * x[j] for j in range(10)) + random.gauss(0, 1)
        f.write(" ".join("%.6f" % v for v in [y] + x) + "\n")
PY
for run in read olsq; do
  {
    echo "SMPL 1 $rows"
    echo "READ($work/data.txt) Y X1 X2 X3 X4 X5 X6 X7 X8 X9 X10"
    if [ "$run" = olsq ]; then
      for ((k = 1; k <= repeat; ++k)); do echo "OLSQ Y X1 X2 X3 X4 X5 X6 X7 X8 X9 X10"; done
    fi
    echo "STOP"
  } > "$work/$run.vka"
done
# binary128 runs OLSQ once: its step is long enough to time alone.
{
  echo "SMPL 1 $rows"
  echo "READ($work/data.txt) Y X1 X2 X3 X4 X5 X6 X7 X8 X9 X10"
  echo "OLSQ Y X1 X2 X3 X4 X5 X6 X7 X8 X9 X10"
  echo "STOP"
} > "$work/olsq1.vka"
cat > "$work/syrk.c" <<'EOF2'
/* One serial dsyrk of X'X for X the rows of the data file with a constant
   column, timed alone in CPU seconds. */
#include <cblas.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
int main(int argc, char** argv) {
  FILE* f = fopen(argv[1], "r");
  const long cols = atol(argv[2]) + 1;
  long cap = 1 << 20, n = 0;
  double* x = malloc(sizeof(double) * cap * cols);
  for (;;) {
    if (n == cap) x = realloc(x, sizeof(double) * (cap *= 2) * cols);
    double* row = x + n * cols;
    long j = 0;
    for (; j + 1 < cols && fscanf(f, "%lf", &row[j]) == 1; ++j) {
    }
    if (j + 1 < cols) break;
    row[cols - 1] = 1;
    ++n;
  }
  double* c = calloc(cols * cols, sizeof(double));
  struct timespec t0, t1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  /* The rows, row-major, are the columns of a cols x n column-major A:
     X'X = A A'. */
  cblas_dsyrk(CblasColMajor, CblasUpper, CblasNoTrans, cols, n, 1.0, x, cols, 0.0, c, cols);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  printf("dsyrk %.4f\n", (t1.tv_sec - t0.tv_sec) + 1e-9 * (t1.tv_nsec - t0.tv_nsec) + 0 * c[0]);
  return 0;
}
EOF2
blas=/usr/lib/x86_64-linux-gnu/openblas-serial
syrk=""
if cc -O2 -I/usr/include/x86_64-linux-gnu/openblas-serial "$work/syrk.c" -o "$work/syrk" \
    -L"$blas" -Wl,-rpath,"$blas" -lblas 2> /dev/null; then
  syrk="$work/syrk"
fi
. "$(dirname "$0")/engine_timed_runs.sh"
cp "$work/read.vka" "$work/bread.vka"
cp "$work/olsq.vka" "$work/bolsq.vka"
cp "$work/olsq1.vka" "$work/bolsq1.vka"
for ((i = 1; i <= runs; ++i)); do
  precs=dp time_engine_runs read olsq
  precs=qp time_engine_runs read olsq1
  if [ -n "$before" ]; then
    (build=$before && precs=dp time_engine_runs bread bolsq && precs=qp time_engine_runs bread bolsq1)
  fi
  [ -n "$syrk" ] && "$syrk" "$work/data.txt" 11
done | tee "$work/times"
python3 - "$work/times" "$repeat" <<'PY'
import re, statistics, sys
repeat = int(sys.argv[2])
cpu, user, syrk = {}, {}, []
for line in open(sys.argv[1]):
    m = re.match(r"(\w+) (\w+): [0-9.]+ s wall, ([0-9.]+) s user, ([0-9.]+) s sys", line)
    if m:
        # binary128's single OLSQ stands for the step as binary64's repeats do.
        key = (m.group(1), m.group(2).rstrip("1"))
        cpu.setdefault(key, []).append(float(m.group(3)) + float(m.group(4)))
        user.setdefault(key, []).append(float(m.group(3)))
    m = re.match(r"dsyrk ([0-9.]+)", line)
    if m:
        syrk.append(float(m.group(1)))
for label, read, olsq in (("", "read", "olsq"), ("before ", "bread", "bolsq")):
    if ("dp", olsq) not in cpu:
        continue
    step = {}
    for prec in ("dp", "qp"):
        for name, t in (("CPU", cpu), ("user", user)):
            n = repeat if prec == "dp" else 1
            adds = [(o - r) / n for o, r in zip(t[(prec, olsq)], t[(prec, read)])]
            step[(prec, name)] = adds
            print("%s%s: OLSQ adds %.3f s %s (median of %d)" % (
                label, prec, statistics.median(adds), name, len(adds)))
    for name in ("CPU", "user"):
        print("%sbinary128 / binary64 (%s): %.2f" % (label, name, statistics.median(
            q / max(d, 1e-3) for q, d in zip(step[("qp", name)], step[("dp", name)]))))
        if syrk:
            print("%sbinary64 OLSQ / dsyrk (%s, paired): %.1f" % (label, name, statistics.median(
                d / max(s, 1e-4) for d, s in zip(step[("dp", name)], syrk))))
if syrk:
    print("dsyrk of X'X: %.4f s" % statistics.median(syrk))
PY
