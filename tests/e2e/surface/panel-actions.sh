#!/usr/bin/env bash
# Runs PROBE (panel-actions-probe) on an Xvfb screen and a session bus of its own, through which GTK's
# accessibility bridge has the accessibility bus started (at-spi-bus-launcher, by D-Bus activation), and
# DRIVER (panel-actions.py) against it; then checks that the probe is still running.
#   panel-actions.sh PROBE DRIVER
# Fails when Xvfb, the bus or AT-SPI cannot be had.
set -euo pipefail
probe=$1 driver=$2

if [ "${PANEL_ACTIONS_STEP:-}" = on-bus ]; then
  "$probe" >"$WORK/probe.out" 2>"$WORK/probe.log" &
  probe_pid=$!
  trap 'kill $probe_pid 2>/dev/null || true; wait $probe_pid 2>/dev/null || true' EXIT
  status=0
  /usr/bin/python3 "$driver" "$WORK/probe.out" || status=$?
  if ! kill -0 $probe_pid 2>/dev/null; then
    echo "the probe ended:" >&2
    status=1
  fi
  if grep -q -e "-CRITICAL" -e "-WARNING" "$WORK/probe.log"; then
    echo "the probe warned:" >&2
    status=1
  fi
  [ $status = 0 ] || cat "$WORK/probe.log" >&2
  exit $status
fi

WORK=$(mktemp -d)
xvfb=
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$WORK"' EXIT
export WORK HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache \
  XDG_DATA_HOME=$WORK/data GSETTINGS_BACKEND=memory LANG=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Nothing of the caller's session: the bus, the display and the accessibility bus are this run's own.
unset WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS NO_AT_BRIDGE GTK_MODULES DBUS_SESSION_BUS_ADDRESS
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
[ -s "$WORK/display" ] || { echo "Xvfb did not start:" >&2; cat "$WORK/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -1 "$WORK/display")
export DISPLAY
PANEL_ACTIONS_STEP=on-bus dbus-run-session -- "$0" "$@" 2> >(grep -v dbus-daemon >&2)
