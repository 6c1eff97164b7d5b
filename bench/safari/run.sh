#!/usr/bin/env bash
# NeskSafari against the C native-messaging host.
#   bench/safari/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
"${1:-build}/bin/bench_safari_roundtrip"
