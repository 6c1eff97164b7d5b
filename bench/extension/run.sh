#!/usr/bin/env bash
# The widget extension's cold start, warm round trip and resident memory against same-run floors.
#   bench/extension/run.sh [BUILD_DIR]     (XDG_DATA_HOME should point at a scratch folder)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
if [ -z "${XDG_DATA_HOME:-}" ]; then
  XDG_DATA_HOME=$(mktemp -d)
  export XDG_DATA_HOME
  trap 'rm -rf "$XDG_DATA_HOME"' EXIT
fi
"$build/bin/extension_bench" "$build/bin"
