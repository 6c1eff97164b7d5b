# What the install and package tests share, sourced by both: their arguments, a scratch folder removed at
# the end, and `check NAME CONDITION`, which evaluates CONDITION and tallies it; `finish` prints the tally
# and gives the script's exit status; `without_build COMMAND...` runs a command with the build folder hidden
# under an empty one, in a mount namespace of its own, so that nothing it does can reach the build tree.
#   source checks.sh BUILD_DIR SOURCE_DIR     (sets build, source, work)
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passes=0
failures=0
check() { if eval "$2"; then echo "ok: $1"; passes=$((passes + 1)); else echo "FAILED: $1"; failures=$((failures + 1)); fi; }
# As root a mount namespace is the process's own; otherwise it is made inside a user namespace.
own_mounts() { if [ "$(id -u)" -eq 0 ]; then unshare --mount --propagation private "$@"; else unshare --mount --map-root-user "$@"; fi; }
without_build() { own_mounts bash -c 'mount -t tmpfs -o ro,mode=755 hidden "$1" && shift && exec "$@"' hide "$build" "$@"; }
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
