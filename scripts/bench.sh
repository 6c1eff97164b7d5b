#!/usr/bin/env bash
# Runs every benchmark against an already built tree and prints its figures: each states what it compares
# and prints ratios against a floor measured in the same run.
#   scripts/bench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data"
for dir in bench/*/; do
  name=$(basename "$dir")
  if [ -x "$dir/run.sh" ]; then
    printf '\n--- %s\n' "$name"
    "$dir/run.sh" "$build"
  fi
done
for program in "$build"/bin/bench_*; do
  [ -x "$program" ] || continue
  printf '\n--- %s\n' "$(basename "$program")"
  "$program" --benchmark_min_time=0.2
done
