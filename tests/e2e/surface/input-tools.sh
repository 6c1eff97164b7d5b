#!/usr/bin/env bash
# The input tools of the surface tests reach a real client through headless sway: wtype's keys, and
# VIRTUAL-POINTER's right clicks, drags and presses, as BACKGROUND-CLICKS tells them:
#   input-tools.sh VIRTUAL-POINTER BACKGROUND-CLICKS
# Run as root, it runs itself as the user nobody, as the surface sessions do, in a folder of its own.
# The headless backend has no keyboard of its own (WLR_LIBINPUT_NO_DEVICES), and a keyboard wtype adds
# goes with it: a client hears of the seat's keyboard only once one is there, too late for the first key
# of that wtype. So an idle wtype keeps a keyboard on the seat for the whole session, as a real one is.
# It checks, on a surface covering the output:
# - on the top layer with exclusive keyboard interactivity: the focus as soon as the surface is mapped,
#   and then wtype's keys (Tab, Shift+Tab both ways, the arrows with and without Shift, Delete, Escape, Return,
#   Ctrl+Z, text, Menu); a right click; a drag whose motions come a frame each; and a press, a motion, a
#   key and a motion with the button held, then its release;
# - on the bottom layer with on-demand keyboard interactivity: no keys before it is clicked, and the
#   focus and the keys once it is.
set -euo pipefail

if [ "$(id -u)" -eq 0 ] && [ -z "${INPUT_TOOLS_FOLDER:-}" ]; then
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
  chmod 755 "$folder"
  cp "$0" "$folder/input-tools.sh"
  cp "$1" "$folder/virtual-pointer"
  cp "$2" "$folder/background-clicks"
  mkdir "$folder/work"
  chown nobody:nogroup "$folder/work"
  INPUT_TOOLS_FOLDER=$folder setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$folder/input-tools.sh" "$folder/virtual-pointer" "$folder/background-clicks"
  exit 0
fi
pointer=$1 below=$2
if [ -n "${INPUT_TOOLS_FOLDER:-}" ]; then
  work=$INPUT_TOOLS_FOLDER/work
else
  work=$(mktemp -d)
fi
log=$work/input.log

export HOME=$work XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config LANG=C.UTF-8
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$work/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 800x600 scale 1 bg #204060 solid_color
default_border none
CONFIG
pids=()
# Everything started here goes with it.
stop() {
  kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap 'stop; [ -z "${INPUT_TOOLS_FOLDER:-}" ] && rm -rf "$work"; true' EXIT
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
sway=$!
for _ in $(seq 100); do ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 && [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/wayland-1" ] || { echo "sway did not start:" >&2; cat "$work/sway.log" >&2; exit 1; }
SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
export WAYLAND_DISPLAY=wayland-1 SWAYSOCK

# Waits until the log has the line $1 ($2 times, when given), 10 s at most.
until_logged() {
  for _ in $(seq 100); do
    [ "$(grep -cxF "$1" "$log" 2>/dev/null)" -ge "${2:-1}" ] && return 0
    sleep 0.1
  done
  echo "the client never said \"$1\" ${2:-1} times; it said:" >&2
  cat "$log" >&2
  return 1
}
# The client BACKGROUND-CLICKS on layer $1 with keyboard interactivity $2, its lines in the log, and
# shown: its pid in $client.
show() {
  "$below" '#806040' "$1" "$2" >"$log" 2>"$work/client.err" &
  client=$!
  until_logged ready
}
# The lines of the log from the one after the $1th line on, without its focus lines.
said() { tail -n +$(($1 + 1)) "$log" | grep -v '^focus '; }
# Fails, showing both, when what was said ($1) is not what was meant ($2).
expect() {
  [ "$1" = "$2" ] && return 0
  printf 'the client said:\n%s\ninstead of:\n%s\n' "$1" "$2" >&2
  return 1
}

# A keyboard on the seat until the end.
wtype -s 3600000 &
pids=("$!" "$sway")
for _ in $(seq 100); do swaymsg -t get_inputs -r | grep -q '"type": "keyboard"' && break; sleep 0.1; done
swaymsg -t get_inputs -r | grep -q '"type": "keyboard"' || { echo "wtype's keyboard never came" >&2; exit 1; }

show top exclusive
pids=("$client" "${pids[@]}")
# A surface of the top layer that takes the keyboard exclusively has it at once.
until_logged "focus in"

wtype -k Tab
wtype -M shift -k Tab -m shift
wtype -M shift -k ISO_Left_Tab -m shift
for key in Right Left Up Down; do
  wtype -k $key
  wtype -M shift -k $key -m shift
done
wtype -k Delete -k Escape -k Return
wtype -M ctrl z -m ctrl
wtype talk
wtype -k Menu
until_logged "key Menu"
# Modifiers are held with -M and let go with -m (a Shift_L pressed with -P is a key, not Shift). wtype's
# keymap has a level a key, so Shift and Tab is Tab with Shift held, where a real keyboard's keymap gives
# ISO_Left_Tab with Shift held, as the second does.
expect "$(said 0)" "ready
key Tab
key shift+Tab
key shift+ISO_Left_Tab
key Right
key shift+Right
key Left
key shift+Left
key Up
key shift+Up
key Down
key shift+Down
key Delete
key Escape
key Return
key ctrl+z
key t
key a
key l
key k
key Menu"

lines=$(wc -l <"$log")
"$pointer" 800 600 right 100 120
until_logged "release 3 100 120"
expect "$(said "$lines")" "motion 100 120
press 3 100 120
release 3 100 120"

# The steps of the drag come as motions of their own, on the way from its start to its end: all five,
# unless the client was too slow for some, when GDK takes the motions waiting as one.
lines=$(wc -l <"$log")
"$pointer" 800 600 drag 100 100 300 200 5
until_logged "release 1 300 200"
drag=$(said "$lines")
steps=$(sed -n '3,$p' <<<"$drag" | sed '$d')
expect "$(sed -n '1,2p;$p' <<<"$drag")" "motion 100 100
press 1 100 100
release 1 300 200"
expect "$(grep -vxF -e 'motion 140 120' -e 'motion 180 140' -e 'motion 220 160' -e 'motion 260 180' <<<"$steps")" \
  "motion 300 200"
[ "$(sort -n -k2 <<<"$steps")" = "$steps" ] || expect "$steps" "(the steps in order)"
[ "$(wc -l <<<"$steps")" -ge 3 ] || expect "$steps" "(three steps or more)"

# A key typed with the button held, between two motions.
lines=$(wc -l <"$log")
"$pointer" 800 600 press 400 300 move 420 310 run "wtype -k Escape" move 440 320 release
until_logged "release 1 440 320"
expect "$(said "$lines")" "motion 400 300
press 1 400 300
motion 420 310
key Escape
motion 440 320
release 1 440 320"
kill "$client"
wait "$client" 2>/dev/null || true
pids=("${pids[@]:1}")

# A surface of the bottom layer that takes the keyboard on demand has it only once it is clicked: the Tab
# before the click goes nowhere, the Escape after it comes.
show bottom on-demand
pids=("$client" "${pids[@]}")
wtype -k Tab
"$pointer" 800 600 click 200 200
until_logged "focus in"
wtype -k Escape
until_logged "key Escape"
expect "$(said 0)" "ready
motion 200 200
press 1 200 200
release 1 200 200
key Escape"
