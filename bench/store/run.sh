#!/usr/bin/env bash
# One use of the app-group store against a plain file (no aims).
#   bench/store/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
"${1:-build}/bin/bench_store" --benchmark_min_time=0.1 --benchmark_repetitions=3
