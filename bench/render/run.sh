#!/usr/bin/env bash
# Drawing and the gallery against same-run floors.
#   bench/render/run.sh [BUILD_DIR]     (XDG_DATA_HOME should point at a scratch folder)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
"$build/bin/bench_render" "$build/bin"
