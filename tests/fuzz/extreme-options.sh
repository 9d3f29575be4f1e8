#!/usr/bin/env bash
# Runs the seed scripts with one number at a time set to an extreme value,
# each variant once through the script fuzzer (a sanitizer build), and
# lists the variants that end with a sanitizer's report, a libFuzzer error
# or a run longer than the time limit. Random mutation reaches such values
# rarely: an integer option typed beyond the 32-bit range is held to
# 2147483647, and sums and products of it overflowed in many commands.
#   extreme-options.sh <script_fuzzer> <scripts folder> [jobs] [seconds]
# The variants: every option's number (NAME=number) set to 2147483647,
# -2147483647, 0, -1, 1E300 and 1E-300, and every other number on a command
# line set to 2147483647 and -2147483647, 60 of each kind a seed at the
# most. Each variant's output is kept in the run's folder (printed at the
# end) under its name: the seed's group and name, the place's number and
# the value.
set -euo pipefail
fuzzer=$(realpath "$1")
scripts=$(realpath "$2")
jobs=${3:-8}
limit=${4:-120}
out=$(mktemp -d /tmp/vk_extremes_XXXXXX)
mkdir -p "$out/variants" "$out/logs" "$out/fixtures"
for f in "$scripts"/*/*.txt "$scripts"/*/*.dat; do
  if [ -f "$f" ]; then cp "$f" "$out/fixtures/"; fi
done
chmod -R a-w "$out/fixtures"
python3 - "$scripts" "$out/variants" <<'PY'
import glob, os, re, sys
scripts, dest = sys.argv[1], sys.argv[2]
option = re.compile(r'(\b[A-Z][A-Z0-9]*=)(-?\d+(?:\.\d*)?(?:E[-+]?\d+)?)')
plain = re.compile(r'(?<![A-Za-z0-9_.$=])(-?\d+)(?![\d.A-Za-z])')
for f in sorted(glob.glob(scripts + '/*/*.vka')):
    s = open(f, errors='replace').read()
    # As run-fuzzer.sh: no scripts on devices or /proc, no annealing.
    if '/dev/' in s or '/proc/' in s or 'METHOD=SA' in s:
        continue
    base = os.path.basename(os.path.dirname(f)) + '_' + os.path.basename(f)[:-4]
    def put(tag, text):
        with open('%s/%s_%s.vka' % (dest, base, tag), 'w') as o:
            o.write(text)
    for i, m in enumerate(list(option.finditer(s))[:60]):
        for name, v in [('max', '2147483647'), ('min', '-2147483647'), ('zero', '0'),
                        ('minus1', '-1'), ('huge', '1E300'), ('tiny', '1E-300')]:
            if m.group(2) != v:
                put('o%d_%s' % (i, name), s[:m.start(2)] + v + s[m.end(2):])
    lines = s.split('\n')
    places = [(n, m) for n, l in enumerate(lines)
              if re.match(r'[?]*[A-Za-z]', l) for m in plain.finditer(l)]
    for i, (n, m) in enumerate(places[:60]):
        for name, v in [('max', '2147483647'), ('min', '-2147483647')]:
            changed = lines[:]
            changed[n] = changed[n][:m.start(1)] + v + changed[n][m.end(1):]
            put('n%d_%s' % (i, name), '\n'.join(changed))
PY
run_one() {
  local f=$1 name dir status
  name=$(basename "$f" .vka)
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vk_extreme_XXXXXX")
  status=0
  (cd "$dir" && VK_FUZZ_FIXTURES="$out/fixtures" VK_FUZZ_DIR="$dir" OMP_NUM_THREADS=1 \
    ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0:quarantine_size_mb=16 \
    timeout "$limit" "$fuzzer" -rss_limit_mb=4096 -malloc_limit_mb=4096 -detect_leaks=0 "$f" \
    > "$out/logs/$name.log" 2>&1) || status=$?
  rm -rf "$dir"
  echo "$status $name"
}
export -f run_one
export out fuzzer limit
find "$out/variants" -name '*.vka' | sort | xargs -P "$jobs" -I{} bash -c 'run_one {}' > "$out/status"
echo "$(wc -l < "$out/status") variants in $out"
# 124: the time limit (work asked for, such as 2147483647 replications, or a
# loop that does not end); any other nonzero status: a report in the log.
awk '$1 != 0' "$out/status" | sort -k2 | while read -r status name; do
  if [ "$status" = 124 ]; then
    echo "$name: still running after $limit s"
  else
    echo "$name: $(grep -m1 -h -E 'runtime error|ERROR: ' "$out/logs/$name.log" || echo "status $status")"
  fi
done
