#!/usr/bin/env bash
# The browser finds and starts the installed NeskSafari as a package leaves it: the build is installed into
# a temporary prefix and, in a mount namespace of the test's own, the prefix's Chromium manifest folder is
# laid over the browser's system-wide one (/etc/chromium/native-messaging-hosts) and the build folder is
# hidden. Chromium, with the installed extension loaded, then makes the native-messaging round trip.
#   browser-test.sh BUILD_DIR SOURCE_DIR CHROMIUM
source "$(dirname "$0")/checks.sh" "$1" "$2"
chromium=$3

if [ ! -d /etc/chromium ]; then
  # No system folder means no Chromium package: the browser cannot start, which fails in CI.
  [ "${CI:-}" = true ] && outcome=FAILED || outcome=SKIPPED
  echo "$outcome: the browser cannot start: no /etc/chromium"
  [ "${CI:-}" = true ] && exit 1 || exit 77
fi
cmake --install "$build" --prefix "$work/prefix" >/dev/null || { echo "FAILED: cmake --install"; exit 1; }
prefix=$work/prefix
# The browser's system folder as it is, with room for the installed manifests' folder.
cp -a /etc/chromium "$work/etc-chromium"
mkdir -p "$work/etc-chromium/native-messaging-hosts"

without_build bash -c '
  set -e
  mount --bind "$1/etc-chromium" /etc/chromium
  mount --bind "$2/etc/chromium/native-messaging-hosts" /etc/chromium/native-messaging-hosts
  shift 2
  exec "$@"' browser "$work" "$prefix" \
  node "$source/tests/e2e/safari/browser-roundtrip.mjs" \
    --system-manifest /etc/chromium/native-messaging-hosts/com.brolt.nesk.safari.json \
    --host "$prefix/libexec/nesk/NeskSafari" \
    --installer "$prefix/share/NeskSafari/install-host.sh" \
    --extension "$prefix/share/NeskSafari/extension" \
    --chromium "$chromium"
