#!/usr/bin/env bash
# foundation::Process: spawn and wait against posix_spawn, and the cost of one group memory sample.
#   bench/process/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
"${1:-build}/bin/process_bench"
