#!/usr/bin/env bash
# The live desktop's redraw against a cold render, and the host's memory over 1,000 reloads (live-bench.mjs),
# on a private session bus.
#   bench/live/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
exec dbus-run-session -- node bench/live/live-bench.mjs --bin "$build/bin" --examples examples --chromium /usr/bin/chromium \
  2> >(grep -v 'dbus-daemon' >&2)
