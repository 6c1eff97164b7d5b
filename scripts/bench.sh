#!/usr/bin/env bash
# Runs every benchmark against an already built tree and prints its figures, one line each:
#   PASS  cold timeline (host + extension)   2.62 ms | C host + C reader   2.00 ms | ratio 1.31 | aim <= 1.50
# the measured task, its floor (the least a small C program does for the same task, measured in the same
# run), the median of their pairwise ratios and the aim. PASS/FAIL lines carry an aim, INFO lines are for
# information; "again" marks a figure that missed and was measured once more. MISS marks an aim printed
# but known to be out of reach, which does not fail the run (bench/README.md says which and why). Exits
# non-zero when an aim was missed (twice in a row) or a benchmark could not run.
#   scripts/bench.sh [BUILD_DIR]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data"
failed=()
for dir in bench/*/; do
  name=$(basename "$dir")
  [ -x "$dir/run.sh" ] || continue
  printf '\n--- %s\n' "$name"
  if ! "$dir/run.sh" "$build"; then
    failed+=("$name")
  fi
done
printf '\n'
if [ ${#failed[@]} -gt 0 ]; then
  printf 'benchmarks that missed an aim or failed: %s\n' "${failed[*]}"
  exit 1
fi
printf 'every aim met\n'
