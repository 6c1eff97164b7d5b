#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine (idempotent), then configures and builds it:
# everything, or only the targets named (and what they need).
#   scripts/setup.sh [BUILD_DIR] [--target NAME]... [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libcli11-dev libutf8proc-dev uuid-dev
  libsqlite3-dev sqlite3 libplist-dev libplist-utils
  libsystemd-dev dbus dbus-bin dbus-daemon
  libcairo2-dev libpango1.0-dev librsvg2-dev fontconfig fonts-inter
  fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji fonts-droid-fallback
  fonttools strace valgrind gdb desktop-file-utils systemd lintian help2man
  gettext locales
  libmicrohttpd-dev libglib2.0-dev libglib2.0-bin libgtk-3-dev libgtk-layer-shell-dev sway grim
  libatk-adaptor at-spi2-core python3-pyatspi wayland-protocols libwayland-bin xvfb xdotool x11-utils wtype
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  chromium
)
missing=()
# Node.js may come from elsewhere than Debian (its npm then conflicts with Debian's): take Debian's only
# when there is none.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Fonts, icons and the browser driver come from the npm registry, pinned by package-lock.json.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi

build=${1:-build}
shift || true
targets=()
while [ $# -ge 2 ] && [ "$1" = --target ]; do
  targets+=("$2")
  shift 2
done
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build" --target "${targets[@]}"
else
  cmake --build "$build"
fi
