#!/usr/bin/env bash
# The live desktop: builds what it needs, registers nesk-app as the desktop's nesk: handler, publishes the
# example Now snapshot and runs `nesk-widget-host serve` until Ctrl-C. Open the address it prints. In a
# graphical session (a Wayland compositor with the layer shell, such as sway, or X11) the widgets are on the
# desktop too.
#   scripts/desktop.sh [BUILD_DIR] [serve options, e.g. --port 8377]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then build=$1; shift; fi

# Without a session bus (a bare console, a container) the desktop runs on a private one.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  exec dbus-run-session -- bash "$0" "$build" "$@"
fi

bash scripts/setup.sh "$build" --target nesk-widget-host --target widget_host_live --target nesk-app --target nesk-defaults \
  --target nesk-notify >/dev/null
bash tools/nesk-app/install.sh --program "$build/bin/nesk-app" >/dev/null
"$build/bin/nesk-app" publish examples/now-typical.json >/dev/null

cat >&2 <<NOTE
Live desktop: open the address on the next line in a browser; Ctrl-C stops it.
From another shell on this session bus (DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS):
  $build/bin/nesk-app publish examples/now-every-kind.json    # new rows on the page, without reloading it
  $build/bin/nesk-app watch                                   # takes the launches the controls leave
  tail -f "\${XDG_STATE_HOME:-\$HOME/.local/state}/nesk-app/nesk-app.log"   # what the nesk: handler opened
NOTE
surface=()
[ -n "${WAYLAND_DISPLAY:-}${DISPLAY:-}" ] && surface=(--surface)
exec "$build/bin/nesk-widget-host" serve "${surface[@]}" "$@"
