#!/usr/bin/env bash
# Runs the script fuzzer on a seed corpus made of the .vka scripts under a
# folder (the reproducers of tests/scripts/crashes among them), with a
# dictionary of the command language's words (make-dictionary.sh). New
# inputs and crash artefacts go to a private folder, never into the
# sources.
#   run-fuzzer.sh <script_fuzzer> <scripts folder> [libFuzzer options...]
# Example, one hour on eight cores (a clang build with -DVK_SANITIZE=ON):
#   tests/fuzz/run-fuzzer.sh build-fuzz/tests/fuzz/script_fuzzer tests/scripts -max_total_time=3600 -jobs=8 -workers=8 -entropic=0
# (the README gives the build's settings and why the plain schedule).
# Inputs may be as long as the longest seed unless -max_len= says otherwise.
set -euo pipefail
fuzzer=$(realpath "$1")
scripts=$(realpath "$2")
shift 2
here=$(dirname "$(realpath "$0")")
out=${VK_FUZZ_OUT:-$(mktemp -d /tmp/vk_fuzz_run_XXXXXX)}
mkdir -p "$out/seeds" "$out/corpus" "$out/artifacts"
# The fuzzing processes' private folders, on a memory file system when there
# is one: removed at the end with whatever a crashed process left in it.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
export VK_FUZZ_DIR
VK_FUZZ_DIR=$(mktemp -d "$shm/vk_fuzz_run_XXXXXX")
trap 'rm -rf "$VK_FUZZ_DIR"' EXIT
"$here/make-dictionary.sh" "$here/../.." >"$out/script.dict"
for f in "$scripts"/*/*.vka; do
  # Scripts on devices (an endless /dev/zero, a full /dev/full) only slow
  # every mutation of them down; mutations of a script on /proc files would
  # write to the fuzzer's own process settings.
  grep -q -e '/dev/' -e '/proc/' "$f" && continue
  # NLINEAR's simulated annealing at its test's iteration counts takes
  # minutes a run under the sanitizers: its mutations would fill the run.
  grep -q 'METHOD=SA' "$f" && continue
  g=$(basename "$(dirname "$f")")
  # Comment lines are the tests' documentation, not commands: a seed keeps
  # its first one (the comment path stays in the corpus) and drops the
  # rest, so that the length that covers the seeds is that of their
  # commands and data.
  awk '/^\*/ { if (seen++) next } { print }' "$f" > "$out/seeds/${g}_$(basename "$f")"
done
# The seeds' data files, which they read as in/<name>: a read-only folder
# the fuzzer links into each run's folder (names are unique across groups).
chmod -R u+w "$out/fixtures" 2>/dev/null || true
rm -rf "$out/fixtures"
mkdir -p "$out/fixtures"
for f in "$scripts"/*/*.txt "$scripts"/*/*.dat; do
  if [ -f "$f" ]; then cp "$f" "$out/fixtures/"; fi
done
export VK_FUZZ_FIXTURES="$out/fixtures"
# Inputs may grow to the longest seed (rounded up to a kilobyte), so that no
# seed is cut short before its later lines are reached; a -max_len= given
# after the folders' arguments overrides it.
longest=$(find "$out/seeds" -type f -printf '%s\n' | sort -n | tail -1)
max_len=$(( (${longest:-1024} + 1023) / 1024 * 1024 ))
cd "$out"
# Mutated scripts may name any file (FILE DELETE /dev/null): as root the
# fuzzer runs as the unprivileged user instead.
as_user=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chown -R nobody "$out" "$VK_FUZZ_DIR"
  chown -R 0:0 "$out/fixtures"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
chmod -R a-w "$out/fixtures"
status=0
# Leak checks stay with the test suite: LeakSanitizer's tracer fails at the
# exit of a fuzzing process once the engine's OpenMP threads exist, which
# libFuzzer would count as a crash. libFuzzer's own leak check is off too: it
# runs every input again whose allocations outlive it (the engine keeps its
# tables between runs), which halves the rate and finds nothing without
# LeakSanitizer. One thread a team: workers share the machine.
OMP_NUM_THREADS=${OMP_NUM_THREADS:-1} \
ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=0:quarantine_size_mb=16} \
"${as_user[@]}" "$fuzzer" -artifact_prefix="$out/artifacts/" -rss_limit_mb=4096 -malloc_limit_mb=4096 \
  -detect_leaks=0 -dict="$out/script.dict" -max_len="$max_len" "$@" "$out/corpus" "$out/seeds" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzzer failed ($status); inputs kept in $out/artifacts" >&2
  exit "$status"
fi
if [ -z "${VK_FUZZ_OUT:-}" ]; then
  chmod -R u+w "$out/fixtures"
  rm -rf "$out"
fi
