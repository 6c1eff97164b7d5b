#!/usr/bin/env bash
# The Debian package: made by cpack from the build, it holds the installed tree under /usr (and its files
# in /etc), lintian finds no error in it, and unpacked anywhere its programs run and draw.
#   package-test.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/checks.sh" "$@"

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null) || { echo "FAILED: cpack"; exit 1; }
package=$(ls "$work"/out/nesk-desktop_*_amd64.deb 2>/dev/null | head -1)
check "cpack makes the package" "[ -n '$package' ]"
dpkg-deb --contents "$package" | awk '{print $6}' > "$work/contents"
for file in ./usr/bin/nesk-widget-host ./usr/bin/nesk-app ./usr/bin/nesk-defaults ./usr/bin/nesk-notify \
            ./usr/libexec/nesk/NeskMacWidgets ./usr/libexec/nesk/NeskSafari ./usr/libexec/nesk/libtoolkit_draw.so \
            ./usr/libexec/nesk/libwidget_host_live.so ./usr/share/nesk/toolkit/SystemSymbols.ttf \
            ./usr/share/locale/pl/LC_MESSAGES/nesk-widget-host.mo \
            ./usr/share/dbus-1/services/org.desktopplatform.WidgetCenter.service ./usr/lib/systemd/user/nesk-widget-host.service \
            ./etc/xdg/autostart/nesk-widget-host.desktop ./usr/share/applications/nesk-app.desktop \
            ./etc/chromium/native-messaging-hosts/com.brolt.nesk.safari.json \
            ./usr/lib/mozilla/native-messaging-hosts/com.brolt.nesk.safari.json \
            ./usr/share/doc/nesk-desktop/copyright ./usr/share/doc/nesk-desktop/changelog.gz \
            ./usr/share/man/man1/nesk-widget-host.1.gz ./usr/share/man/man1/nesk-app.1.gz; do
  check "the package holds $file" "grep -qxF '$file' '$work/contents'"
done
check "the package holds nothing outside /usr and /etc, nothing in /etc/opt" \
  "! grep -vE '^\./(usr|etc)(/|$)|^\./$' '$work/contents' | grep -q . && ! grep -q '^\./etc/opt' '$work/contents'"
check "the package depends on what its programs link" "dpkg-deb -f '$package' Depends | grep -q 'libcairo2' && dpkg-deb -f '$package' Depends | grep -q 'libsqlite3-0'"
lintian --fail-on error "$package" > "$work/lintian" 2>&1
status=$?
check "lintian finds no error in the package" "[ $status -eq 0 ] && ! grep -q '^E:' '$work/lintian' || { cat '$work/lintian'; false; }"

dpkg-deb -x "$package" "$work/root"
export XDG_DATA_HOME=$work/data
"$work/root/usr/bin/nesk-defaults" write nesk.widget.now --data-file "$source/examples/now-typical.json" >/dev/null
check "unpacked, the package's host draws a widget" \
  "'$work/root/usr/bin/nesk-widget-host' render com.brolt.nesk.widget.now -o '$work/now.png' >/dev/null && [ \"\$(head -c 8 '$work/now.png' | od -An -tx1 | tr -d ' ')\" = 89504e470d0a1a0a ]"
check "the package's service file names /usr/bin/nesk-widget-host" \
  "grep -qxF 'Exec=/usr/bin/nesk-widget-host serve --surface' '$work/root/usr/share/dbus-1/services/org.desktopplatform.WidgetCenter.service'"

finish
