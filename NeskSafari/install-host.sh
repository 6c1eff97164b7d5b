#!/usr/bin/env bash
# Registers NeskSafari as a browser's native-messaging host "com.brolt.nesk.safari", reachable only by the
# Nesk browser extension (in Chromium and Chrome by its id, which follows from the fixed key in its
# manifest; in Firefox by the id its manifest gives for Firefox).
#
#   install-host.sh [--browser chromium|chrome|firefox] [--dir DIR] [--host PATH] [--extension DIR]
#   install-host.sh --print-id [--extension DIR]
#
#   --browser NAME   whose host manifest to write (default: chromium): its form and its per-user folder
#   --dir DIR        where the host manifest goes instead of the browser's per-user folder
#                    (chromium: ${XDG_CONFIG_HOME:-~/.config}/chromium/NativeMessagingHosts, chrome:
#                    .../google-chrome/NativeMessagingHosts, firefox: ~/.mozilla/native-messaging-hosts),
#                    for example a profile's <user data dir>/NativeMessagingHosts; created if missing
#   --host PATH      the NeskSafari program (default: the installed one, ../../libexec/nesk/NeskSafari from here)
#   --extension DIR  the browser extension's folder (default: extension/ beside this script)
#   --print-id       print the extension's id and exit
set -euo pipefail

name=com.brolt.nesk.safari
here=$(cd "$(dirname "$0")" && pwd)
browser=chromium
dir=
host="$here/../../libexec/nesk/NeskSafari"
extension="$here/extension"
print_id=0

fail() { echo "install-host.sh: $*" >&2; exit 1; }

while [ $# -gt 0 ]; do
  case "$1" in
    --browser) [ $# -ge 2 ] || fail "--browser needs a name"; browser=$2; shift 2 ;;
    --dir) [ $# -ge 2 ] || fail "--dir needs a folder"; dir=$2; shift 2 ;;
    --host) [ $# -ge 2 ] || fail "--host needs a path"; host=$2; shift 2 ;;
    --extension) [ $# -ge 2 ] || fail "--extension needs a folder"; extension=$2; shift 2 ;;
    --print-id) print_id=1; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) fail "unknown argument '$1' (see --help)" ;;
  esac
done

config=${XDG_CONFIG_HOME:-$HOME/.config}
case "$browser" in
  chromium) default_dir="$config/chromium/NativeMessagingHosts" ;;
  chrome) default_dir="$config/google-chrome/NativeMessagingHosts" ;;
  firefox) default_dir="$HOME/.mozilla/native-messaging-hosts" ;;
  *) fail "unknown browser '$browser' (chromium, chrome or firefox)" ;;
esac
[ -n "$dir" ] || dir=$default_dir

# The extension id: the first 128 bits of the SHA-256 of the DER public key in the manifest's "key",
# as 32 hex digits written with the letters a to p.
manifest="$extension/manifest.json"
[ -f "$manifest" ] || fail "no extension manifest at $manifest"
key=$(sed -n 's/^[[:space:]]*"key"[[:space:]]*:[[:space:]]*"\([A-Za-z0-9+/=]*\)".*/\1/p' "$manifest")
[ -n "$key" ] || fail "$manifest has no \"key\""
digest=$(printf '%s' "$key" | base64 -d 2>/dev/null | sha256sum) || fail "the \"key\" in $manifest is not base64"
id=$(printf '%s' "${digest:0:32}" | tr '0-9a-f' 'a-p')
if [ "$print_id" -eq 1 ]; then
  echo "$id"
  exit 0
fi

# The browser starts the host by this path: it must be absolute, and it is written into JSON as it is,
# so characters that would need escaping there are refused rather than guessed at.
[ -f "$host" ] && [ -x "$host" ] || fail "no NeskSafari program at $host (pass --host PATH)"
host=$(realpath "$host")
case "$host" in
  *[\"\\]* | *[[:cntrl:]]*) fail "the host path $host contains a quote, a backslash or a control character" ;;
esac

# Who may start the host: Chromium and Chrome name the extension's origin, Firefox its id.
if [ "$browser" = firefox ]; then
  gecko_id=$(sed -n 's/.*"gecko"[[:space:]]*:[[:space:]]*{[[:space:]]*"id"[[:space:]]*:[[:space:]]*"\([A-Za-z0-9@._-]*\)".*/\1/p' "$manifest")
  [ -n "$gecko_id" ] || fail "$manifest gives no id for Firefox (browser_specific_settings.gecko.id)"
  allowed="\"allowed_extensions\": [\"$gecko_id\"]"
else
  allowed="\"allowed_origins\": [\"chrome-extension://$id/\"]"
fi

mkdir -p "$dir"
target="$dir/$name.json"
tmp=$(mktemp "$dir/.$name.XXXXXX")
trap 'rm -f "$tmp"' EXIT
cat > "$tmp" <<JSON
{
  "name": "$name",
  "description": "Nesk native handler: answers the Nesk browser extension's requests",
  "path": "$host",
  "type": "stdio",
  $allowed
}
JSON
chmod 0644 "$tmp"
mv -f "$tmp" "$target"
trap - EXIT
echo "$target"
