#!/bin/bash
# OLSQ in memory (its rows read off the variables a block at a time) against
# OLSQ through the scratch file "VOSK_2" (a work array too small for the data
# matrix, so that it is written and read back in blocks), on the same tall data set of ROWS rows of 11 series
# (default 1,000,000), through the binary64 engine on one thread. Prints the
# CPU and wall time and peak memory of READ alone, READ + OLSQ in memory and
# READ + OLSQ in blocks, the time OLSQ adds on each road and their ratio,
# and checks that both roads print the same listing; each figure is the median
# of REPS runs (default 5). Never a test.
#
#   [REPS=5] bench/olsq_scratch_file.sh BUILD_DIR [ROWS] [PAR_MEMORY] [PAR_BLOCKS]
#
# PAR is the work-array size in KB; the defaults suit 1,000,000 rows (the
# data take 88 MB, the matrix on the scratch file as much again). For 10,000,000 rows:
#   bench/olsq_scratch_file.sh build 10000000 2400000 1500000
set -eu
build=$(realpath "${1:?build directory}")
rows=${2:-1000000}
par_mem=${3:-240000}
par_blk=${4:-120000}
work=$(mktemp -d)
trap '[ -n "${VK_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT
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
    [ "$run" = olsq ] && echo "OLSQ Y X1 X2 X3 X4 X5 X6 X7 X8 X9 X10"
    echo "STOP"
  } > "$work/$run.vka"
done
# run NAME SCRIPT PAR: prints "NAME cpu wall peak" (seconds, seconds, KB).
run() {
  mkdir -p "$work/$1"
  (cd "$work/$1" &&
    OMP_NUM_THREADS=1 /usr/bin/time -o "$work/$1.time" -f "%U %S %e %M" \
      "$build/tests/scripts/script_runner" "$build/engine/libvosketdp.so" VOSKETX \
      "$work/$2.vka" - --prec=dp > "$work/$1.lst" 2>&1 </dev/null) || true
  read -r user sys wall peak < "$work/$1.time"
  echo "$1 $(echo "$user + $sys" | bc) $wall $peak"
}
# median of the numbers on stdin
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf '%-8s %8s %8s %10s\n' run "cpu s" "wall s" "peak KB"
declare -A cpu
# The three runs in turn, REPS times (default 5): the medians are printed.
cp "$work/olsq.vka" "$work/olsqb.vka"
echo "{script} out.lst PAR=$par_mem" > "$work/read.cmd"
echo "{script} out.lst PAR=$par_mem" > "$work/olsq.cmd"
echo "{script} out.lst PAR=$par_blk" > "$work/olsqb.cmd"
for ((rep = 0; rep < ${REPS:-5}; ++rep)); do
  for job in "read read" "memory olsq" "blocks olsqb"; do
    read -r name script <<< "$job"
    run "$name" "$script" >> "$work/$name.runs"
  done
done
for name in read memory blocks; do
  c=$(awk '{print $2}' "$work/$name.runs" | median)
  w=$(awk '{print $3}' "$work/$name.runs" | median)
  p=$(awk '{print $4}' "$work/$name.runs" | median)
  cpu[$name]=$c
  printf '%-8s %8s %8s %10s\n' "$name" "$c" "$w" "$p"
done
grep -q "\.\.\.ERROR" "$work/blocks.lst" && echo "the blocked run reported an error" >&2
mem=$(echo "${cpu[memory]} - ${cpu[read]}" | bc)
blk=$(echo "${cpu[blocks]} - ${cpu[read]}" | bc)
echo "OLSQ adds: in memory $mem s, in blocks $blk s, ratio $(echo "scale=2; $blk / $mem" | bc)"
if diff <(grep -v "PAR=\|WORK ARRAY" "$work/memory.lst") <(grep -v "PAR=\|WORK ARRAY" "$work/blocks.lst") >/dev/null; then
  echo "both roads print the same listing"
else
  echo "the two roads print different listings:" >&2
  diff <(grep -v "PAR=\|WORK ARRAY" "$work/memory.lst") <(grep -v "PAR=\|WORK ARRAY" "$work/blocks.lst") | head -20 >&2
fi
