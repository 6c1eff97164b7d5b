#!/usr/bin/env bash
# install-host.sh writes a host manifest the browser can use, and refuses a program path it would have to
# escape to put into JSON, leaving nothing behind.
#   install-host-test.sh INSTALLER NESKSAFARI
set -uo pipefail
installer=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passes=0
failures=0
check() { if eval "$2"; then echo "ok: $1"; passes=$((passes + 1)); else echo "FAILED: $1"; failures=$((failures + 1)); fi; }

# A program reached through a relative path and a symbolic link is written as its absolute real path.
mkdir -p "$work/bin"
cp "$program" "$work/bin/NeskSafari"
ln -s "$work/bin/NeskSafari" "$work/link"
(cd "$work" && bash "$installer" --dir "$work/hosts" --host ./link >/dev/null)
manifest="$work/hosts/com.brolt.nesk.safari.json"
id=$(bash "$installer" --print-id)
check "the manifest is JSON naming the real program and only the extension's origin" \
  "node -e '
    const m = JSON.parse(require(\"fs\").readFileSync(process.argv[1], \"utf8\"));
    const ok = m.name === \"com.brolt.nesk.safari\" && m.type === \"stdio\" && m.path === process.argv[2] &&
               JSON.stringify(m.allowed_origins) === JSON.stringify([\"chrome-extension://\" + process.argv[3] + \"/\"]);
    process.exit(ok ? 0 : 1);' '$manifest' '$work/bin/NeskSafari' '$id'"
(cd "$work" && bash "$installer" --browser firefox --dir "$work/firefox" --host ./link >/dev/null)
check "for Firefox the manifest lets only the extension's Firefox id start the program" \
  "node -e '
    const m = JSON.parse(require(\"fs\").readFileSync(process.argv[1], \"utf8\"));
    process.exit(m.path === process.argv[2] && JSON.stringify(m.allowed_extensions) === JSON.stringify([\"nesk@brolt.com\"]) &&
                 !(\"allowed_origins\" in m) ? 0 : 1);' '$work/firefox/com.brolt.nesk.safari.json' '$work/bin/NeskSafari'"
check "refuses a browser it does not know" "! bash '$installer' --browser opera --dir '$work/refused' --host '$work/bin/NeskSafari' 2>/dev/null"
check "the extension id is 32 letters a to p" "[[ '$id' =~ ^[a-p]{32}$ ]]"

# Paths that cannot go into the manifest as they are, and programs that are not there.
for bad in 'quo"te' 'back\slash' $'new\nline'; do
  mkdir -p "$work/$bad"
  cp "$program" "$work/$bad/NeskSafari"
  check "refuses a program under a folder named $(printf %q "$bad")" \
    "! bash '$installer' --dir '$work/refused' --host \"\$work/\$bad/NeskSafari\" 2>/dev/null && [ ! -e '$work/refused/com.brolt.nesk.safari.json' ]"
done
check "refuses a program that does not exist" \
  "! bash '$installer' --dir '$work/refused' --host '$work/none' 2>/dev/null && [ ! -e '$work/refused/com.brolt.nesk.safari.json' ]"
check "leaves no temporary file behind" "[ -z \"\$(ls -A '$work/hosts' | grep -v '^com.brolt.nesk.safari.json$')\" ]"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
