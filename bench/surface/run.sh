#!/usr/bin/env bash
# The widgets on the desktop: redraw after reload and a move over the bus against a cold render, what a move
# asks of the extension and draws, the surface host at rest, and its memory over 1,000 reloads, 1,000 scale
# changes and 1,000 widgets added and removed, and edit mode: the gallery opened (first and again), its memory
# over 100 openings, a drag against the compositor's frame time, and the host at rest after it (surface-bench.py),
# on a headless sway. Sway refuses to run as root, so as root
# the session runs as the user nobody, from a tree installed where that user can read it.
#   bench/surface/run.sh [BUILD_DIR [desktop|editing]...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
shift || true
root=$(mktemp -d /tmp/nesk-surface-bench-XXXXXX)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
cmake --install "$build" --prefix "$root/prefix" >/dev/null
cp bench/surface/surface-bench.py examples/now-typical.json "$build/bin/frame_watch" "$build/bin/frame_ticker" "$build/bin/virtual_pointer" "$root/"
mkdir "$root/session"
as=()
if [ "$(id -u)" = 0 ]; then
  chown nobody: "$root/session"
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
"${as[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin /usr/bin/python3 "$root/surface-bench.py" "$root/prefix" "$root/frame_watch" \
  "$root/now-typical.json" "$root/session" "$@"
