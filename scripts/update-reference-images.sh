#!/usr/bin/env bash
# Redraws the toolkit's reference images (tests/fixtures/reference/toolkit/*.png) from the sample
# widgets, and the extension's (tests/fixtures/reference/widgets/*.png) from its widget gallery, at
# scale 1, and the README's pictures (docs/contact-sheet.png: the main job's contact sheet of the typical
# example; docs/tinted-and-hebrew.png: the gallery's tinted and Hebrew widgets; docs/live-desktop.png: the
# live desktop's page in headless Chromium). Run it when the look is meant to change, look at the pictures, then commit them.
#   scripts/update-reference-images.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -d "$build" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target toolkit-render-demo nesk-widget-gallery nesk-widget-host nesk-defaults nesk-app NeskMacWidgets
mkdir -p tests/fixtures/reference/toolkit
"$build/bin/toolkit-render-demo" tests/fixtures/reference/toolkit 1
echo "Redrew $(ls tests/fixtures/reference/toolkit/*.png | wc -l) reference images in tests/fixtures/reference/toolkit" >&2
mkdir -p tests/fixtures/reference/widgets docs
rm -f tests/fixtures/reference/widgets/*.png
# With the README's second picture: the tinted modes in both schemes, and the widgets in Hebrew.
"$build/bin/nesk-widget-gallery" tests/fixtures/reference/widgets 1 --sheet docs/tinted-and-hebrew.png --pictures \
  now-medium-light-accented,now-medium-dark-accented,now-small-light-vibrant,now-medium-light-vibrant,now-medium-dark-vibrant,both-medium-light-accented,now-medium-light-he,now-medium-dark-accented-he,both-medium-light-he
echo "Redrew $(ls tests/fixtures/reference/widgets/*.png | wc -l) reference images in tests/fixtures/reference/widgets, and docs/tinted-and-hebrew.png" >&2

# The README's picture: what the main job draws for the typical example, from a store of its own.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" "$build/bin/nesk-defaults" write nesk.widget.now --data-file examples/now-typical.json
XDG_DATA_HOME="$data" "$build/bin/nesk-widget-host" gallery -o "$data/gallery" --scale 1 >/dev/null
mkdir -p docs
cp "$data/gallery/contact-sheet.png" docs/contact-sheet.png
echo "Redrew docs/contact-sheet.png" >&2

# The live desktop's page, as the browser test leaves it (after publishing a new snapshot).
dbus-run-session -- node tests/e2e/live/live-desktop.mjs --bin "$build/bin" --installer tools/nesk-app/install.sh \
  --examples examples --chromium /usr/bin/chromium --screenshot docs/live-desktop.png >/dev/null
echo "Redrew docs/live-desktop.png" >&2
