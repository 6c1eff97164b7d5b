#!/usr/bin/env bash
# Fuzzes the Now snapshot decoder with libFuzzer under AddressSanitizer + UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh [SECONDS]      (default 60; build folder: $FUZZ_BUILD, default build-fuzz)
# Runs on a copy of tests/fixtures/snapshots, so the seed corpus stays as committed. Exits non-zero on a
# crash, a leak, a sanitizer report or a failed round trip; the input that did it is kept in the
# build folder as crash-*, leak-* or similar.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DNESK_FUZZ=ON -DNESK_SANITIZE=address,undefined \
  -DNESK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz_snapshot_decoder

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp tests/fixtures/snapshots/* "$corpus"/
"$build/bin/fuzz_snapshot_decoder" -max_total_time="$seconds" -max_len=8192 -detect_leaks=1 \
  -artifact_prefix="$build/" "$corpus"
