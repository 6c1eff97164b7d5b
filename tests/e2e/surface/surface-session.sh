#!/usr/bin/env bash
# One headless sway session with the live host's widgets on it, shot with grim and drawn by `render` beside
# it, for the desktop surface's tests to compare:
#   surface-session.sh PREFIX WORK FIRST.json SECOND.json PORTAL A11Y-WALK SCREEN-SHOT VIRTUAL-POINTER BACKGROUND-CLICKS \
#                      appearance|placement|edits|x11|x11-gallery|accent|pointer|titles|crowd|extension|slow|edit-gallery|
#                      edit-arrange|edit-a11y|edit-hostile|edit-polish|edit-full
# PREFIX is an installed tree, WORK a folder of the user this runs as. In WORK it leaves, for one Now widget
# (medium): shot-1.png and ref-1.png on a scale-1 output (with ref-control.png, the add control as `render`
# draws it), shot-2.png and ref-2.png once the output's scale
# is 2, shot-2-written.png once SECOND.json is written to the store without a reload, shot-3.png and
# ref-3.png after `nesk-app publish SECOND.json`, and shot-4.png and ref-4.png (dark)
# once PORTAL, the stand-in for the desktop portal, has turned the desktop dark; a11y.json, what A11Y-WALK
# read of the widget and the controls through AT-SPI before it pressed the widget's "Add to Nesk" link; a11y-expected.json, what
# `a11y --json` says of it; and the host's log, host.log, and nesk-app's, nesk-app.log.
# With placement, the Now widget is placed on HEADLESS-2 at the bottom-right corner, 24 points in, and it
# leaves place-1.png (HEADLESS-1 alone: the widget is there), place-2.png and place-2-first.png (HEADLESS-2
# created: HEADLESS-2, then HEADLESS-1) and ref-place.png. (`output HEADLESS-2 disable` answers success in
# sway 1.7's headless backend but leaves the output active, so the way back is not shot.)
# With x11, the session is an 800 x 600 Xvfb screen instead, and it leaves x11-1.png (SCREEN-SHOT's shot of
# it), ref-x11.png and ref-control.png, after which xdotool clicks the widget's "Add to Nesk" link and then its first row, and
# Xvfb is killed (the host's exit status in host-status).
# With x11-gallery, the session is a 1280 x 800 Xvfb screen with one small Now widget, and
# `widgets edit` opens the gallery: it leaves gallery-type (what xprop says of the gallery window's
# _NET_WM_WINDOW_TYPE), ref-gallery.png (`render` of the medium Now widget), gallery-clicked (where xdotool
# clicked: the middle of the "Add Now, medium" preview, where the host said it showed it), list-gallery.json
# (`widgets list --json` once the host has told screen readers the widget was added) and editing-added
# (the Editing property then); once `widgets edit --done` has ended edit mode and the gallery's window has
# gone, editing-done; then, once xdotool has clicked the controls' strip's edit button, editing-strip
# (the gallery's window is there again).
# With accent, the widget is drawn in the accented rendering: accent-1.png and ref-accent-1.png before the
# portal names an accent colour, accent-forged.png once another client of the bus has sent the portal's
# SettingChanged for a dark scheme and a red accent colour, broadcast and to each of the host's connections
# (their unique names in forged-to), and accent-2.png and ref-accent-2.png once the portal has named #00BF00.
# With pointer, BACKGROUND-CLICKS covers the output below the widgets and writes the clicks it gets to
# clicks.out, and VIRTUAL-POINTER clicks the widget's "Add to Nesk" link, its first row, its transparent
# top-left corner at (17, 17), the wallpaper at (400, 500), and the first button of the controls' strip.
# With edits, two medium Now widgets are placed: one at HEADLESS-1's bottom-right corner, 24 points in, and
# one on HEADLESS-2 at the same corner, shown on HEADLESS-1 while HEADLESS-2 is not there. It leaves
# ref-edit.png (`render` of the widget), edit-away.png (HEADLESS-1, HEADLESS-2 not there yet),
# desktop-away.json and desktop-back.json (desktop.json before HEADLESS-2 is created and once the widget
# is shown on it) and edit-back.png (HEADLESS-2); then, once `widgets add` has added a third over the bus
# (its id in added-id), edit-added.png (HEADLESS-1) and list-added.json (`widgets list --json`);
# edit-unplugged.png (HEADLESS-1) and desktop-unplugged.json once output-plug (beside this script, between
# the host and sway) has unplugged HEADLESS-2 for the host, and edit-replugged.png (HEADLESS-2) and
# desktop-replugged.json once it has plugged it back; and once
# MoveWidget (busctl) has moved it to the bottom-left corner, 24 and 40 points in, edit-moved.png and
# list-moved.json. Every step waits for what it is to show: the middle of the widget's new place
# becoming the widget's, the old one the wallpaper's. (sway 1.7's headless outputs cannot be disabled,
# hence output-plug.)
# With titles, the Now widget is placed 1,000 points in on HEADLESS-9, which is not there; it leaves
# titles-0.png and ref-titles-0.png, then the same once the first row's title is 4,500 characters
# (titles-4500.png, ref-titles-4500.png) and 100,000 (titles-100000.png, ref-titles-100000.png), published
# with nesk-app; a11y.json; and, once sway is killed, the host's exit status in host-status.
# With crowd, 64 small Now widgets are placed, and VIRTUAL-POINTER clicks the strip's first button.
# With extension, the host's extension is hostile-extension.py (beside this script) in its links and flood
# modes, with the Now widget (medium) and the add widget (small) placed; it leaves start-ms (from the
# host's start to its first round's end), a11y.json (A11Y-WALK --count), flood-ticks (the host's
# processor ticks over the next 5 s, and the ticks a second),
# reload-ms (a reload of the Now widget, to its round's end) and stop-ms (SIGTERM to the host's end).
# With slow, the extension is hostile-extension.py answering 2 s late, with the Now, add, talk and
# add-or-talk widgets placed; it leaves requests (the kind of each timeline request, a line each) and
# all-asked-ms (from the host's start until every kind had been asked for).
# The edit-* steps are edit mode's, on a larger output with a keyboard: edit-steps.sh (beside this script) says
# what they leave.
set -euo pipefail
prefix=$1 work=$2 first=$3 second=$4 portal=$5 walk=$6 shoot=$7 pointer=$8 below=$9 steps=${10}

# How many lines of the host's log match $1.
times_logged() { grep -c "$1" "$work/host.log" || true; }
# Waits until $2 lines of the host's log match $1, $3 seconds at most (10 when not given).
seen_times() {
  for _ in $(seq $((${3:-10} * 10))); do
    [ "$(times_logged "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "the host never logged \"$1\" $2 times:" >&2
  cat "$work/host.log" >&2
  return 1
}
# Waits until the host's log has a line matching $1, 10 s at most.
seen() { seen_times "$1" 1; }
# Waits until the host's log has a line matching $1 (10 s at most; $2 lines, and $3 seconds, when given),
# then two seconds for the frame.
logged() { seen_times "$1" "${2:-1}" "${3:-10}" && sleep 2; }
# The colour, as rrggbb, of the pixel at $1, $2 of the compositor's layout (HEADLESS-2 lies right of HEADLESS-1).
pixel() { grim -g "$1,$2 1x1" -t ppm - | tail -c 3 | od -An -tx1 | tr -d ' \n'; }
# Waits, 10 s at most, until the pixel at $1, $2 is ($3 = is) or is not ($3 = not) the colour $4.
until_pixel() {
  for _ in $(seq 200); do
    local now
    now=$(pixel "$1" "$2")
    { [ "$3" = is ] && [ "$now" = "$4" ]; } || { [ "$3" = not ] && [ "$now" != "$4" ]; } && return 0
    sleep 0.05
  done
  echo "the pixel at $1, $2 stayed $(pixel "$1" "$2") (waited until it was $3 $4)" >&2
  cat "$work/host.log" >&2
  return 1
}
# Waits, 10 s at most, until the compositor shows the same thing twice in a row, 100 ms apart: what was
# asked for has been drawn.
settled() {
  grim -t ppm "$work/settled-1.ppm"
  for _ in $(seq 100); do
    sleep 0.1
    grim -t ppm "$work/settled-2.ppm"
    cmp -s "$work/settled-1.ppm" "$work/settled-2.ppm" && return 0
    mv "$work/settled-2.ppm" "$work/settled-1.ppm"
  done
  echo "the desktop never settled" >&2
  return 1
}
# The width and height of a PNG, from its header.
png_size() { python3 -c 'import sys; h = open(sys.argv[1], "rb").read(24); print(int.from_bytes(h[16:20], "big"), int.from_bytes(h[20:24], "big"))' "$1"; }
# The display server (sway or Xvfb) goes: the host's exit status goes to host-status.
gone() {
  kill "$DISPLAY_SERVER_PID"
  local status=0
  wait $host || status=$?
  echo $status >"$work/host-status"
}
# The middle of the strip's first button, where the host last said it showed the strip: its left padding
# and half a button's width in, half its height down.
strip_button() {
  local x y height
  read -r x y height < <(sed -n 's/.*the controls ([0-9]* x \([0-9]*\) points at \([0-9]*\), \([0-9]*\)).*/\2 \3 \1/p' "$work/host.log" | tail -1)
  echo $((x + 12 + 42)) $((y + height / 2))
}
# The middle of the strip's edit button, the last on it: its right padding and half its side (44 points) in
# from the strip's right edge, half the strip's height down.
strip_edit_button() {
  local x y width height
  read -r width height x y < <(sed -n 's/.*the controls (\([0-9]*\) x \([0-9]*\) points at \([0-9]*\), \([0-9]*\)).*/\1 \2 \3 \4/p' "$work/host.log" | tail -1)
  echo $((x + width - 12 - 22)) $((y + height / 2))
}
# The id of the gallery's window (named "Widgets"), once it is mapped: 10 s at most.
gallery_window() {
  for _ in $(seq 100); do
    local found
    found=$(xdotool search --onlyvisible --name '^Widgets$' 2>/dev/null | head -1 || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  echo "the gallery's window never showed:" >&2
  cat "$work/host.log" >&2
  return 1
}
# Waits, 10 s at most, until no window is named "Widgets".
until_no_gallery() {
  for _ in $(seq 100); do
    [ -z "$(xdotool search --name '^Widgets$' 2>/dev/null || true)" ] && return 0
    sleep 0.1
  done
  echo "the gallery's window stayed" >&2
  return 1
}
# Whether the desktop is being edited, as the host's Editing property says it.
editing() {
  busctl --user get-property org.desktopplatform.WidgetCenter /org/desktopplatform/WidgetCenter org.desktopplatform.WidgetCenter Editing
}
# The host's processor time so far, in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# With room for an extension built with the sanitizers, as the host has.
render() { "$prefix/bin/nesk-widget-host" --memory-limit 512 render com.brolt.nesk.widget.now --family medium --scale "$1" -o "$2" "${@:3}" >/dev/null; }
# The add control as `render` draws it, at scale 1, to compare with the strip's first button.
render_control() { "$prefix/bin/nesk-widget-host" --memory-limit 512 render com.brolt.nesk.control.add --scale 1 -o "$1" >/dev/null; }

# Beside the host, on its session bus.
if [ "${SURFACE_SESSION_STEP:-}" = beside-host ]; then
  "$portal" 0 0.75 0 >"$work/portal.out" &
  portal_pid=$!
  for _ in $(seq 50); do grep -q ready "$work/portal.out" && break; sleep 0.1; done
  # Room for an extension built with the sanitizers, which holds more than the default limit.
  extension=()
  [ -x "$work/extension" ] && extension=(--extension "$work/extension")
  # With edits, the host reaches the compositor through output-plug (beside this script), which can unplug
  # an output for it; its commands go to descriptor 5.
  plugged=()
  plug_pid=
  if [ "$steps" = edits ]; then
    mkfifo "$work/plug.in"
    "$(dirname "$0")/output-plug" wayland-plug <"$work/plug.in" >"$work/plug.out" &
    plug_pid=$!
    exec 5>"$work/plug.in"
    for _ in $(seq 50); do grep -q ready "$work/plug.out" && break; sleep 0.1; done
    grep -q ready "$work/plug.out" || { echo "output-plug did not start" >&2; exit 1; }
    plugged=(env WAYLAND_DISPLAY=wayland-plug)
  fi
  started=$(date +%s%N)
  "${plugged[@]}" "$prefix/bin/nesk-widget-host" --memory-limit 512 "${extension[@]}" serve --surface --desktop "$work/desktop.json" \
    >"$work/host.out" 2>"$work/host.log" &
  host=$!
  trap 'kill $host $portal_pid $plug_pid 2>/dev/null || true; wait $host $portal_pid $plug_pid 2>/dev/null || true' EXIT
  case "$steps" in
    edit-*)
      # shellcheck source=edit-steps.sh
      source "$(dirname "$0")/edit-steps.sh"
      ;;
  esac
  if [ "$steps" = slow ]; then
    # Every placed widget asked for, however slow the extension, and then nothing more asked.
    for _ in $(seq 1000); do [ "$(sort -u "$work/requests" 2>/dev/null | wc -l)" -ge 4 ] && break; sleep 0.1; done
    echo $((($(date +%s%N) - started) / 1000000)) >"$work/all-asked-ms"
    logged "start of every widget: asked" 1 30
    sleep 5
    exit 0
  fi
  if [ "$steps" = extension ]; then
    logged "start of every widget: asked 2 widgets" 1 60
    echo $((($(date +%s%N) - started) / 1000000)) >"$work/start-ms"
    logged "showing 2 widgets"
    /usr/bin/python3 "$walk" --count >"$work/a11y.json"
    # Five seconds of the extension flooding its standard error, with nothing asked.
    before=$(ticks $host)
    sleep 5
    echo $(($(ticks $host) - before)) $(getconf CLK_TCK) >"$work/flood-ticks"
    # A reload that changes nothing, and the host's end.
    reloaded=$(date +%s%N)
    "$prefix/bin/nesk-widget-host" reload com.brolt.nesk.widget.now
    logged "reload of com.brolt.nesk.widget.now: asked 1 widget" 1 30
    echo $((($(date +%s%N) - reloaded) / 1000000)) >"$work/reload-ms"
    stopping=$(date +%s%N)
    kill -TERM $host
    wait $host || true
    echo $((($(date +%s%N) - stopping) / 1000000)) >"$work/stop-ms"
    exit 0
  fi
  if [ "$steps" = edits ]; then
    render 1 "$work/ref-edit.png"
    read -r width height < <(png_size "$work/ref-edit.png")
    wallpaper=204060
    # The widget of HEADLESS-2 waits on HEADLESS-1 above the one at home there, both showing the extension's entry.
    seen "start of every widget: asked"
    until_pixel $((800 - 24 - width / 2)) $((600 - 24 - height / 2)) not $wallpaper
    settled
    grim -o HEADLESS-1 "$work/edit-away.png"
    cp "$work/desktop.json" "$work/desktop-away.json"
    # HEADLESS-2 comes (640 x 480, right of HEADLESS-1): the widget goes to its place there.
    swaymsg -q create_output
    until_pixel $((800 + 640 - 24 - width / 2)) $((480 - 24 - height / 2)) not $wallpaper
    seen "on the desktop (2 outputs)"
    settled
    grim -o HEADLESS-2 "$work/edit-back.png"
    cp "$work/desktop.json" "$work/desktop-back.json"
    # Added over the bus, at the first free spot of HEADLESS-1: its top-left corner, 16 points in.
    "$prefix/bin/nesk-widget-host" widgets add com.brolt.nesk.widget.now --family medium >"$work/added-id"
    until_pixel $((16 + width / 2)) $((16 + height / 2)) not $wallpaper
    settled
    grim -o HEADLESS-1 "$work/edit-added.png"
    "$prefix/bin/nesk-widget-host" widgets list --json >"$work/list-added.json"
    # HEADLESS-2 goes for the host: the widget goes back to HEADLESS-1, above the one at home there.
    echo "unplug HEADLESS-2" >&5
    until_pixel $((800 + 640 - 24 - width / 2)) $((480 - 24 - height / 2)) is $wallpaper
    until_pixel $((800 - 24 - width / 2)) $((600 - 24 - height - 16 - height / 2)) not $wallpaper
    settled
    grim -o HEADLESS-1 "$work/edit-unplugged.png"
    cp "$work/desktop.json" "$work/desktop-unplugged.json"
    # And comes back: the widget is at its place there again.
    echo plug >&5
    until_pixel $((800 + 640 - 24 - width / 2)) $((480 - 24 - height / 2)) not $wallpaper
    until_pixel $((800 - 24 - width / 2)) $((600 - 24 - height - 16 - height / 2)) is $wallpaper
    settled
    grim -o HEADLESS-2 "$work/edit-replugged.png"
    cp "$work/desktop.json" "$work/desktop-replugged.json"
    # Moved with MoveWidget to the bottom-left corner, 24 and 40 points in (clear of the other by more than 16).
    busctl --user call org.desktopplatform.WidgetCenter /org/desktopplatform/WidgetCenter org.desktopplatform.WidgetCenter \
      MoveWidget sssdd "$(cat "$work/added-id")" HEADLESS-1 bottom-left 24 40
    until_pixel $((24 + width / 2)) $((600 - 40 - height / 2)) not $wallpaper
    until_pixel $((16 + width / 2)) $((16 + height / 2)) is $wallpaper
    settled
    grim -o HEADLESS-1 "$work/edit-moved.png"
    "$prefix/bin/nesk-widget-host" widgets list --json >"$work/list-moved.json"
    exit 0
  fi
  logged "start of every widget: asked"
  if [ "$steps" = titles ]; then
    render 1 "$work/ref-titles-0.png"
    grim -o HEADLESS-1 "$work/titles-0.png"
    for length in 4500 100000; do
      python3 -c 'import json, sys
snapshot = json.load(open(sys.argv[1]))
snapshot["rows"][0]["title"] = ("Renew the passport before the trip " * 3000)[:int(sys.argv[2])]
json.dump(snapshot, open(sys.argv[3], "w"))' "$first" $length "$work/now-$length.json"
      "$prefix/bin/nesk-app" publish "$work/now-$length.json" >/dev/null
      logged "reload of com.brolt.nesk.widget.now: asked 1 widget" $([ $length = 4500 ] && echo 1 || echo 2)
      render 1 "$work/ref-titles-$length.png"
      grim -o HEADLESS-1 "$work/titles-$length.png"
    done
    /usr/bin/python3 "$walk" >"$work/a11y.json"
    gone
    exit 0
  fi
  if [ "$steps" = crowd ]; then
    logged "showing 64 widgets and the controls"
    "$pointer" 800 600 $(strip_button)
    logged "pressed com.brolt.nesk.control.add: ran"
    exit 0
  fi
  if [ "$steps" = x11 ]; then
    render 1 "$work/ref-x11.png"
    render_control "$work/ref-control.png"
    "$shoot" "$work/x11-1.png"
    # The link's centre and the first row's title, in points from the widget's corner (16, 16).
    xdotool mousemove 308 50 click 1
    logged "opened nesk://add"
    xdotool mousemove 120 97 click 1
    sleep 1
    gone
    exit 0
  fi
  if [ "$steps" = x11-gallery ]; then
    render 1 "$work/ref-gallery.png"
    read -r width height < <(png_size "$work/ref-gallery.png")
    "$prefix/bin/nesk-widget-host" widgets edit
    window=$(gallery_window)
    xprop -id "$window" _NET_WM_WINDOW_TYPE >"$work/gallery-type"
    seen "the gallery shows every preview"
    read -r x y < <(sed -n 's/.*the gallery shows com\.brolt\.nesk\.widget\.now (medium) at \([0-9]*\), \([0-9]*\)$/\1 \2/p' "$work/host.log" | tail -1)
    echo $((x + width / 2)) $((y + height / 2)) >"$work/gallery-clicked"
    xdotool mousemove $((x + width / 2)) $((y + height / 2)) click 1
    seen "told screen readers: Now added"
    "$prefix/bin/nesk-widget-host" widgets list --json >"$work/list-gallery.json"
    editing >"$work/editing-added"
    "$prefix/bin/nesk-widget-host" widgets edit --done
    until_no_gallery
    editing >"$work/editing-done"
    # The strip's edit button starts editing again.
    xdotool mousemove $(strip_edit_button) click 1
    gallery_window >/dev/null
    editing >"$work/editing-strip"
    exit 0
  fi
  if [ "$steps" = accent ]; then
    grim -o HEADLESS-1 "$work/accent-1.png"
    render 1 "$work/ref-accent-1.png" --mode accented
    # Another client of the bus, not the portal, says the desktop turned dark and red: broadcast, and sent
    # to each of the host's connections by name (which the bus delivers whatever they subscribed to).
    connections=$(busctl --user --unique list --no-legend | awk -v pid=$host '$2 == pid {print $1}')
    [ -n "$connections" ] || { echo "the host has no connection on the session bus" >&2; exit 1; }
    echo "$connections" >"$work/forged-to"
    for dest in "" $connections; do
      gdbus emit --session ${dest:+--dest "$dest"} --object-path /org/freedesktop/portal/desktop \
        --signal org.freedesktop.portal.Settings.SettingChanged "'org.freedesktop.appearance'" "'color-scheme'" '<uint32 1>'
      gdbus emit --session ${dest:+--dest "$dest"} --object-path /org/freedesktop/portal/desktop \
        --signal org.freedesktop.portal.Settings.SettingChanged "'org.freedesktop.appearance'" "'accent-color'" '<(1.0, 0.0, 0.0)>'
    done
    sleep 2
    grim -o HEADLESS-1 "$work/accent-forged.png"
    kill -USR2 $portal_pid
    logged "the desktop's accent colour is #00BF00"
    grim -o HEADLESS-1 "$work/accent-2.png"
    render 1 "$work/ref-accent-2.png" --mode accented --accent '#00BF00'
    exit 0
  fi
  if [ "$steps" = pointer ]; then
    # The add link's centre and the first row's title, in points from the widget's corner (16, 16), then
    # the widget's transparent top-left corner, outside its rounded rectangle, then the strip's first button.
    "$pointer" 800 600 308 50 120 97 17 17 400 500 $(strip_button)
    logged "opened nesk://add"
    logged "pressed com.brolt.nesk.control.add: ran"
    exit 0
  fi
  if [ "$steps" = placement ]; then
    render 1 "$work/ref-place.png"
    grim -o HEADLESS-1 "$work/place-1.png"
    swaymsg -q create_output
    # Shown once the widget is at HEADLESS-2's bottom-right corner (right of HEADLESS-1), 24 points in.
    read -r width height < <(png_size "$work/ref-place.png")
    until_pixel $((800 + 640 - 24 - width / 2)) $((480 - 24 - height / 2)) not 204060
    settled
    grim -o HEADLESS-2 "$work/place-2.png"
    grim -o HEADLESS-1 "$work/place-2-first.png"
    exit 0
  fi
  grim -o HEADLESS-1 "$work/shot-1.png"
  render 1 "$work/ref-1.png"
  render_control "$work/ref-control.png"

  swaymsg -q output HEADLESS-1 scale 2
  sleep 2
  grim -o HEADLESS-1 "$work/shot-2.png"
  render 2 "$work/ref-2.png"

  # A write alone changes nothing on the desktop; the reload publish asks for does.
  "$prefix/bin/nesk-defaults" write nesk.widget.now --data-file "$second"
  sleep 2
  grim -o HEADLESS-1 "$work/shot-2-written.png"
  "$prefix/bin/nesk-app" publish "$second" >/dev/null
  logged "reload of com.brolt.nesk.widget.now: asked 1 widget"
  grim -o HEADLESS-1 "$work/shot-3.png"
  render 2 "$work/ref-3.png"

  kill -USR1 $portal_pid
  logged "the desktop's colour scheme is dark"
  grim -o HEADLESS-1 "$work/shot-4.png"
  render 2 "$work/ref-4.png" --scheme dark

  /usr/bin/python3 "$walk" Now "Add to Nesk" >"$work/a11y.json"
  "$prefix/bin/nesk-widget-host" a11y com.brolt.nesk.widget.now --family medium --json >"$work/a11y-expected.json"
  logged "opened nesk://add"
  exit 0
fi

export HOME=$work XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config LANG=C.UTF-8 \
  XDG_STATE_HOME=$work/state XDG_DATA_DIRS=$prefix/share:/usr/share
# In Polish, from the locale beside this script.
if [ "$steps" = edit-polish ]; then
  export LOCPATH=$(dirname "$0")/locales LANG=pl_PL.UTF-8 LANGUAGE=pl
fi
# nesk-app, as the installed tree registers it, handles nesk: links.
mkdir -p "$XDG_CONFIG_HOME"
printf '[Default Applications]\nx-scheme-handler/nesk=nesk-app.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$work/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 800x600 scale 1 bg #204060 solid_color
output HEADLESS-2 resolution 640x480 scale 1 bg #204060 solid_color
default_border none
CONFIG
# Edit mode wants room for its gallery beside the widgets.
case "$steps" in edit-*) sed -i 's/^output HEADLESS-1 resolution 800x600/output HEADLESS-1 resolution 1280x800/' "$work/sway.config" ;; esac
if [ "$steps" = x11 ] || [ "$steps" = x11-gallery ]; then
  screen=800x600x24
  [ "$steps" = x11-gallery ] && screen=1280x800x24
  Xvfb -displayfd 3 -screen 0 $screen -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  DISPLAY=:$(head -1 "$work/display")
  export DISPLAY DISPLAY_SERVER_PID=$xvfb
  unset WAYLAND_DISPLAY
else
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
  sway=$!
  trap 'kill $sway 2>/dev/null || true; wait $sway 2>/dev/null || true' EXIT
  for _ in $(seq 100); do ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 && [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && break; sleep 0.1; done
  [ -S "$XDG_RUNTIME_DIR/wayland-1" ] || { echo "sway did not start:" >&2; cat "$work/sway.log" >&2; exit 1; }
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
  export WAYLAND_DISPLAY=wayland-1 SWAYSOCK DISPLAY_SERVER_PID=$sway
fi

# The gallery's previews are the extension's own: the store stays empty for them.
[ "$steps" = edit-gallery ] || "$prefix/bin/nesk-app" publish "$first" >/dev/null
case "$steps" in
  edit-*)
    # A keyboard on the seat for the whole session, as a real one is: a client hears of one only once it
    # is there, too late for the first key of a wtype that brings its own.
    wtype -s 3600000 &
    for _ in $(seq 100); do swaymsg -t get_inputs -r | grep -q '"type": "keyboard"' && break; sleep 0.1; done
    ;;
esac
if [ "$steps" = pointer ]; then
  # What lies below the widgets, as the wallpaper does.
  "$below" '#204060' >"$work/clicks.out" &
  for _ in $(seq 100); do grep -q ready "$work/clicks.out" && break; sleep 0.1; done
  grep -q ready "$work/clicks.out" || { echo "the window below did not show" >&2; exit 1; }
fi
now='{"kind": "com.brolt.nesk.widget.now", "family": "medium"}'
hostile() { printf '#!/bin/sh\nexec /usr/bin/python3 %s %s %s %s\n' "$(dirname "$0")/hostile-extension.py" \
  "$prefix/libexec/nesk/NeskMacWidgets" "$1" "$work/requests" >"$work/extension"; chmod +x "$work/extension"; }
if [ "$steps" = titles ]; then
  echo '[{"kind": "com.brolt.nesk.widget.now", "family": "medium", "output": "HEADLESS-9", "margin": 1000}]' >"$work/desktop.json"
elif [ "$steps" = x11-gallery ]; then
  echo '[{"kind": "com.brolt.nesk.widget.now", "family": "small"}]' >"$work/desktop.json"
elif [ "$steps" = crowd ]; then
  printf '[%s' '{"kind": "com.brolt.nesk.widget.now", "family": "small"}' >"$work/desktop.json"
  for _ in $(seq 63); do printf ', %s' '{"kind": "com.brolt.nesk.widget.now", "family": "small"}' >>"$work/desktop.json"; done
  echo ']' >>"$work/desktop.json"
elif [ "$steps" = extension ]; then
  hostile links,flood
  echo "[$now, {\"kind\": \"com.brolt.nesk.widget.add\", \"family\": \"small\"}]" >"$work/desktop.json"
elif [ "$steps" = slow ]; then
  hostile slow
  echo "[$now, {\"kind\": \"com.brolt.nesk.widget.add\", \"family\": \"small\"}, {\"kind\": \"com.brolt.nesk.widget.talk\", \"family\": \"small\"}, {\"kind\": \"com.brolt.nesk.widget.both\", \"family\": \"medium\"}]" >"$work/desktop.json"
elif [ "$steps" = accent ]; then
  echo '{"rendering": "accented", "widgets": [{"kind": "com.brolt.nesk.widget.now", "family": "medium"}]}' >"$work/desktop.json"
elif [ "$steps" = edit-full ]; then
  printf '[%s' '{"kind": "com.brolt.nesk.widget.now", "family": "small"}' >"$work/desktop.json"
  for _ in $(seq 29); do printf ', %s' '{"kind": "com.brolt.nesk.widget.now", "family": "small"}' >>"$work/desktop.json"; done
  echo ']' >>"$work/desktop.json"
elif [ "$steps" = edit-hostile ]; then
  hostile catalog,nopreview
  echo '[{"kind": "com.brolt.nesk.widget.now", "family": "small", "anchor": "top-left", "margin": 24}]' >"$work/desktop.json"
elif [ "$steps" = edit-arrange ]; then
  echo '[{"kind": "com.brolt.nesk.widget.now", "family": "small", "anchor": "top-left", "x": 24, "y": 24},' \
    '{"kind": "com.brolt.nesk.widget.now", "family": "small", "anchor": "top-left", "x": 24, "y": 424}]' >"$work/desktop.json"
elif [ "${steps#edit-}" != "$steps" ]; then
  echo '[{"kind": "com.brolt.nesk.widget.now", "family": "small", "anchor": "top-left", "margin": 24}]' >"$work/desktop.json"
elif [ "$steps" = edits ]; then
  echo '[{"kind": "com.brolt.nesk.widget.now", "family": "medium", "anchor": "bottom-right", "margin": 24},' \
    '{"kind": "com.brolt.nesk.widget.now", "family": "medium", "output": "HEADLESS-2", "anchor": "bottom-right", "margin": 24}]' \
    >"$work/desktop.json"
elif [ "$steps" = placement ]; then
  echo '[{"kind": "com.brolt.nesk.widget.now", "family": "medium", "output": "HEADLESS-2", "anchor": "bottom-right", "margin": 24}]' \
    >"$work/desktop.json"
else
  echo '[{"kind": "com.brolt.nesk.widget.now", "family": "medium"}]' >"$work/desktop.json"
fi
SURFACE_SESSION_STEP=beside-host dbus-run-session -- "$0" "$@" 2> >(grep -v dbus-daemon >&2)
