#!/usr/bin/env bash
# Builds the project and runs the example analysis through the console runner.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir=${VK_BUILD_DIR:-build}
cd examples
"../$build_dir/console/vosketq" example.vka
