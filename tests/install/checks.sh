# What the install and package tests share, sourced by both: their arguments, a scratch folder removed at
# the end, and `check NAME CONDITION`, which evaluates CONDITION and tallies it; `finish` prints the tally
# and gives the script's exit status.
#   source checks.sh BUILD_DIR SOURCE_DIR     (sets build, source, work)
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passes=0
failures=0
check() { if eval "$2"; then echo "ok: $1"; passes=$((passes + 1)); else echo "FAILED: $1"; failures=$((failures + 1)); fi; }
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
