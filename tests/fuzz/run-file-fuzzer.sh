#!/usr/bin/env bash
# Runs the file reader fuzzer from a seed folder (tests/fuzz/file_seeds: one
# small file of each kind, its first byte choosing the reader). New inputs
# and crash artefacts go to a private folder, never into the sources.
#   run-file-fuzzer.sh <file_reader_fuzzer> <seed folder> [libFuzzer options...]
# Example, one hour on four cores (a clang build with -DVK_SANITIZE=ON):
#   tests/fuzz/run-file-fuzzer.sh build-fuzz/tests/fuzz/file_reader_fuzzer tests/fuzz/file_seeds -max_total_time=3600 -jobs=4 -workers=4 -max_len=65536
set -euo pipefail
fuzzer=$(realpath "$1")
seeds=$(realpath "$2")
shift 2
out=${VK_FUZZ_OUT:-$(mktemp -d /tmp/vk_file_fuzz_XXXXXX)}
mkdir -p "$out/corpus" "$out/artifacts"
# The workers' input files, in one private folder on a memory file system
# when there is one: removed at the end with what a crashed worker left.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
export VK_FUZZ_DIR
VK_FUZZ_DIR=$(mktemp -d "$shm/vk_file_fuzz_run_XXXXXX")
trap 'rm -rf "$VK_FUZZ_DIR"' EXIT
cd "$out"
status=0
ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=0} \
"$fuzzer" -artifact_prefix="$out/artifacts/" -rss_limit_mb=4096 -malloc_limit_mb=4096 \
  -detect_leaks=0 "$@" "$out/corpus" "$seeds" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzzer failed ($status); inputs kept in $out/artifacts" >&2
  exit "$status"
fi
[ -n "${VK_FUZZ_OUT:-}" ] || rm -rf "$out"
