#!/usr/bin/env bash
# NowSnapshot::load() against the C store read, in process.
#   bench/snapshot/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
"${1:-build}/bin/bench_snapshot_load"
