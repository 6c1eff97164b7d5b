#!/usr/bin/env bash
# The installed tree works on its own, wherever it is put: the build is installed into a temporary prefix,
# the prefix is moved elsewhere, and the installed programs run from there with the build folder hidden.
# No installed file may name the build folder; what they draw must match, byte for byte, what the build
# tree's programs draw.
#   install-test.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/checks.sh" "$@"

cmake --install "$build" --prefix "$work/first" >/dev/null || { echo "FAILED: cmake --install"; exit 1; }
mv "$work/first" "$work/moved"
prefix=$work/moved

for file in bin/nesk-widget-host bin/nesk-app bin/nesk-defaults bin/nesk-notify \
            libexec/nesk/NeskMacWidgets libexec/nesk/NeskSafari libexec/nesk/libtoolkit_draw.so \
            libexec/nesk/libwidget_host_live.so share/nesk/toolkit/SystemSymbols.ttf \
            share/nesk/NeskMacWidgets.resources/locale/pl/LC_MESSAGES/Localizable.mo \
            share/locale/pl/LC_MESSAGES/nesk-widget-host.mo \
            share/NeskSafari/install-host.sh share/NeskSafari/extension/manifest.json; do
  check "installs $file" "[ -s '$prefix/$file' ]"
done
check "installs no test, benchmark or static library" \
  "[ -z \"\$(find '$prefix' -name '*test*' -o -name '*bench*' -o -name '*.a' -o -name '*floor*')\" ]"
check "no installed file names the build folder" "! grep -rqF '$build' '$prefix'"

export XDG_DATA_HOME=$work/data
check "the build folder is out of reach while the installed tree runs" \
  "[ -e '$build/CMakeCache.txt' ] && without_build test ! -e '$build/CMakeCache.txt'"
without_build "$prefix/bin/nesk-defaults" write nesk.widget.now --data-file "$source/examples/now-typical.json" >/dev/null
check "the installed extension answers its catalog, in Polish from the installed string tables" \
  "without_build '$prefix/bin/nesk-widget-host' catalog --locale pl | grep -q '  name: Teraz'"
check "the installed extension reports its resources under the prefix" \
  "without_build '$prefix/bin/nesk-widget-host' catalog --json | grep -qF '\"resources\": \"$prefix/share/nesk/NeskMacWidgets.resources\"'"
for tree in "build||$build/bin" "moved|without_build|$prefix/bin"; do
  IFS='|' read -r name runner program <<<"$tree"
  out=$work/from-$name
  mkdir -p "$out"
  $runner "$program/nesk-widget-host" render com.brolt.nesk.widget.now --family medium --scheme dark -o "$out/now.png" >/dev/null
  $runner "$program/nesk-widget-host" gallery -o "$out/gallery" >/dev/null
done
check "render draws the same picture installed as in the build tree" "cmp -s '$work/from-build/now.png' '$work/from-moved/now.png'"
check "gallery draws the same pictures installed as in the build tree" \
  "[ \$(ls '$work/from-build/gallery' | wc -l) -eq 31 ] && diff -rq '$work/from-build/gallery' '$work/from-moved/gallery' >/dev/null"

check "bash completes the installed tools' subcommands and options from their help" "bash -c '
  PATH=\"$prefix/bin:\$PATH\"; source \"$prefix/share/bash-completion/completions/nesk-defaults\"
  COMP_WORDS=(nesk-defaults \"\"); COMP_CWORD=1; _nesk_complete nesk-defaults; [ \"\${COMPREPLY[*]}\" = \"read write delete path\" ] || exit 1
  COMP_WORDS=(nesk-widget-host --timeout 5 render --fam); COMP_CWORD=4; _nesk_complete nesk-widget-host; [ \"\${COMPREPLY[*]}\" = --family ]'"
check "a man page for each tool" "[ -s '$prefix/share/man/man1/nesk-widget-host.1.gz' ] && [ -s '$prefix/share/man/man1/nesk-defaults.1.gz' ] && [ -s '$prefix/share/man/man1/nesk-app.1.gz' ] && [ -s '$prefix/share/man/man1/nesk-notify.1.gz' ]"
bash "$prefix/share/NeskSafari/install-host.sh" --dir "$work/hosts" >/dev/null
check "the installed host-manifest script names the installed NeskSafari" \
  "grep -qF '\"path\": \"$prefix/libexec/nesk/NeskSafari\"' '$work/hosts/com.brolt.nesk.safari.json'"

# How a session starts the host: the files name the installed program (by the prefix given when it was
# installed: a fresh install, not the moved one), systemd accepts the unit, and a bus that knows the
# installed services starts the host for a reload when none runs.
cmake --install "$build" --prefix "$work/session" >/dev/null || { echo "FAILED: cmake --install"; exit 1; }
prefix=$work/session
for file in share/dbus-1/services/org.desktopplatform.WidgetCenter.service lib/systemd/user/nesk-widget-host.service \
            etc/xdg/autostart/nesk-widget-host.desktop; do
  check "installs $file, naming the installed host" "grep -qF '$prefix/bin/nesk-widget-host serve' '$prefix/$file'"
done
check "installs the nesk: handler's desktop entry, valid and naming the installed nesk-app" \
  "desktop-file-validate '$prefix/share/applications/nesk-app.desktop' && grep -qxF 'Exec=$prefix/bin/nesk-app open %u' '$prefix/share/applications/nesk-app.desktop' && grep -qxF 'MimeType=x-scheme-handler/nesk;' '$prefix/share/applications/nesk-app.desktop'"
# The browsers' host manifests, system-wide: Chromium's and Chrome's let the extension's origin start the
# host, Firefox's the extension's Firefox id; each names the installed NeskSafari.
chromium_id=$(bash "$source/NeskSafari/install-host.sh" --print-id)
for manifest in "etc/chromium/native-messaging-hosts|origins" "etc/opt/chrome/native-messaging-hosts|origins" \
                "lib/mozilla/native-messaging-hosts|extensions"; do
  folder=${manifest%|*}
  form=${manifest#*|}
  check "installs $folder/com.brolt.nesk.safari.json in the browser's form" "node -e '
    const m = JSON.parse(require(\"fs\").readFileSync(process.argv[1], \"utf8\"));
    const allowed = process.argv[3] === \"origins\"
      ? JSON.stringify(m.allowed_origins) === JSON.stringify([\"chrome-extension://\" + process.argv[4] + \"/\"]) && !(\"allowed_extensions\" in m)
      : JSON.stringify(m.allowed_extensions) === JSON.stringify([\"nesk@brolt.com\"]) && !(\"allowed_origins\" in m);
    process.exit(m.name === \"com.brolt.nesk.safari\" && m.type === \"stdio\" && m.path === process.argv[2] && allowed ? 0 : 1);
  ' '$prefix/$folder/com.brolt.nesk.safari.json' '$prefix/libexec/nesk/NeskSafari' '$form' '$chromium_id'"
done
check "systemd accepts the user unit" "systemd-analyze verify '$prefix/lib/systemd/user/nesk-widget-host.service' 2>&1"
check "the autostart entry is a valid desktop entry" "desktop-file-validate '$prefix/etc/xdg/autostart/nesk-widget-host.desktop'"
cat > "$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <servicedir>$prefix/share/dbus-1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
cat > "$work/activate.sh" <<'SCRIPT'
prefix=$1
# No host runs: the reload starts one, which takes it.
"$prefix/bin/nesk-widget-host" reload || exit 1
pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:org.desktopplatform.WidgetCenter | awk '{print $2}')
[ -n "$pid" ] || exit 2
program=$(readlink "/proc/$pid/exe")
kill "$pid"
[ "$program" = "$prefix/bin/nesk-widget-host" ] || exit 3
SCRIPT
check "a reload with no host running starts the installed host through the bus, and reaches it" \
  "dbus-run-session --config-file='$work/bus.conf' -- bash '$work/activate.sh' '$prefix' >'$work/activation.log' 2>&1 || { cat '$work/activation.log'; false; }"

finish
