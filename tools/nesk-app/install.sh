#!/usr/bin/env bash
# Registers nesk-app as the desktop's handler of nesk: URLs, for this user: writes the desktop entry
# $XDG_DATA_HOME/applications/nesk-app.desktop and makes it the default application for
# x-scheme-handler/nesk in $XDG_CONFIG_HOME/mimeapps.list (through `gio mime`, which keeps the file's other
# entries). Run it again after moving the program.
#   tools/nesk-app/install.sh [--program PATH]     (default: build/bin/nesk-app)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program="$here/../../build/bin/nesk-app"
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=${2:?--program needs a path}; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ ! -x "$program" ]; then
  echo "install.sh: no program at $program (build it first: cmake --build build --target nesk-app)" >&2
  exit 1
fi
program=$(realpath "$program")
# The path goes into the entry's Exec line: only characters that need no escaping there are taken.
if [[ ! "$program" =~ ^[A-Za-z0-9/._+@,=\ -]+$ ]]; then
  echo "install.sh: the program's path holds characters a desktop entry would need escaped: $program" >&2
  exit 1
fi
exec_path=$program
[[ "$program" == *" "* ]] && exec_path="\"$program\""

data=${XDG_DATA_HOME:-$HOME/.local/share}
[[ "$data" == /* ]] || data=$HOME/.local/share
applications="$data/applications"
mkdir -p "$applications"
entry="$applications/nesk-app.desktop"
temporary=$(mktemp "$applications/.nesk-app.desktop.XXXXXX")
trap 'rm -f "$temporary"' EXIT
cat > "$temporary" <<ENTRY
[Desktop Entry]
Type=Application
Name=Nesk
Comment=Opens Nesk from its widgets (stand-in of the main application)
Exec=$exec_path open %u
Terminal=false
NoDisplay=true
MimeType=x-scheme-handler/nesk;
ENTRY
chmod 0644 "$temporary"
mv "$temporary" "$entry"
trap - EXIT

gio mime x-scheme-handler/nesk nesk-app.desktop >/dev/null
echo "$entry"
