#!/usr/bin/env bash
# The main job: sets up and builds, publishes an example Now snapshot into a fresh store, then has the
# widget host draw every widget in every family, colour scheme and rendering mode.
#   scripts/main.sh [EXAMPLE.json]     (default examples/now-typical.json; pictures go to $OUT, default out/)
set -euo pipefail
cd "$(dirname "$0")/.."
example=${1:-examples/now-typical.json}
# Only what it runs: the host (with the extension and the drawing library it starts and loads) and the
# store's tool. The test command builds the rest.
bash scripts/setup.sh build --target nesk-widget-host --target nesk-defaults
out=${OUT:-out}
mkdir -p "$out"
export XDG_DATA_HOME="$PWD/$out/data"
rm -rf "$XDG_DATA_HOME"
build/bin/nesk-defaults write nesk.widget.now --data-file "$example"
echo "Published $example to $(build/bin/nesk-defaults path)"
build/bin/nesk-widget-host gallery -o "$out/gallery"
