#!/usr/bin/env bash
# The main job: sets up and builds, publishes an example snapshot into a fresh store and reads it back.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
out=${OUT:-out}
mkdir -p "$out"
export XDG_DATA_HOME="$PWD/$out/data"
rm -rf "$XDG_DATA_HOME"
build/bin/nesk-defaults write nesk.widget.now --data-file examples/now-typical.json
echo "Published examples/now-typical.json to $(build/bin/nesk-defaults path)"
build/bin/nesk-defaults read nesk.widget.now
