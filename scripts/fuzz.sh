#!/usr/bin/env bash
# Fuzzes, with libFuzzer under AddressSanitizer + UndefinedBehaviorSanitizer, the two readers of outside
# input: the Now snapshot decoder and the reader of stored values (binary property lists).
#   scripts/fuzz.sh [SECONDS]      (default 60, shared between the two; build folder: $FUZZ_BUILD, default build-fuzz)
# Runs on copies of the seed corpora (tests/fixtures/snapshots, tests/fuzz/property-lists), so they stay as
# committed. Exits non-zero on a crash, a leak, a sanitizer report, a failed round trip, an input that
# takes more than 10 s or 1 GB; the input that did it is kept in the build folder as crash-*, leak-*,
# timeout-*, oom-* or similar after the name of the target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}
each=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DNESK_FUZZ=ON -DNESK_SANITIZE=address,undefined \
  -DNESK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz_snapshot_decoder fuzz_property_list_reader

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT

fuzz() {  # TARGET SEEDS
  mkdir -p "$corpus/$1"
  cp "$2"/* "$corpus/$1"/
  "$build/bin/$1" -max_total_time="$each" -max_len=8192 -detect_leaks=1 -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$build/$1-" "$corpus/$1"
}
fuzz fuzz_snapshot_decoder tests/fixtures/snapshots
fuzz fuzz_property_list_reader tests/fuzz/property-lists
