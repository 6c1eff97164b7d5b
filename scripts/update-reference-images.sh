#!/usr/bin/env bash
# Redraws the toolkit's reference images (tests/fixtures/reference/toolkit/*.png) from the sample
# widgets, and the extension's (tests/fixtures/reference/widgets/*.png) from its widget gallery, at
# scale 1. Run it when the look is meant to change, look at the pictures, then commit them.
#   scripts/update-reference-images.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -d "$build" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target toolkit-render-demo nesk-widget-gallery
mkdir -p tests/fixtures/reference/toolkit
"$build/bin/toolkit-render-demo" tests/fixtures/reference/toolkit 1
echo "Redrew $(ls tests/fixtures/reference/toolkit/*.png | wc -l) reference images in tests/fixtures/reference/toolkit" >&2
mkdir -p tests/fixtures/reference/widgets
rm -f tests/fixtures/reference/widgets/*.png
"$build/bin/nesk-widget-gallery" tests/fixtures/reference/widgets 1
echo "Redrew $(ls tests/fixtures/reference/widgets/*.png | wc -l) reference images in tests/fixtures/reference/widgets" >&2
