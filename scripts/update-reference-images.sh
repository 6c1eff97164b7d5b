#!/usr/bin/env bash
# Redraws the toolkit's reference images (tests/fixtures/reference/toolkit/*.png) from the sample
# widgets, at scale 1. Run it when the look is meant to change, look at the pictures, then commit them.
#   scripts/update-reference-images.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -d "$build" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target toolkit-render-demo
mkdir -p tests/fixtures/reference/toolkit
"$build/bin/toolkit-render-demo" tests/fixtures/reference/toolkit 1
echo "Redrew $(ls tests/fixtures/reference/toolkit/*.png | wc -l) reference images in tests/fixtures/reference/toolkit" >&2
