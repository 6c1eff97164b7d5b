#!/usr/bin/env bash
# Sets up, builds and runs every test, on a private session bus and in a temporary data folder.
#   scripts/test.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bash scripts/setup.sh "$@"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" dbus-run-session -- ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
