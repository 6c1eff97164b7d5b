#!/usr/bin/env bash
# Writes the hot paths of the programs started once per request (cmake/hot-path/<program>.ld): the
# functions their usual requests run, the cold timeline's first, which the link places together ahead of
# the rest of the code. Each 64 KiB of code a start touches costs it a page fault; spread over the whole
# program, the code of one request touched nearly every such window of it.
#
# The functions come from callgrind runs of the widget host (and, through it, the extension) on a store
# holding the typical example: the cold timeline first, then the other requests a widget host makes.
# Run it after changes that move much code on or off those paths; a function it does not name is only
# placed with the rest, and a name no longer there is ignored.
#   scripts/update-hot-paths.sh [BUILD_DIR]      (a build of the default configuration; needs valgrind)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
host="$build/bin/nesk-widget-host"
extension="$build/libexec/nesk/NeskMacWidgets"
for program in "$host" "$extension" "$build/bin/nesk-defaults"; do
  [ -x "$program" ] || { echo "update-hot-paths: $program is not built" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "update-hot-paths: valgrind is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
"$build/bin/nesk-defaults" write nesk.widget.now --data-file examples/now-typical.json >/dev/null

now=com.brolt.nesk.widget.now
runs=(
  "timeline $now --json"
  "timeline $now"
  "snapshot $now --json"
  "placeholder $now --json"
  "timeline com.brolt.nesk.widget.add --json"
  "timeline com.brolt.nesk.widget.talk --json"
  "timeline com.brolt.nesk.widget.both --family medium --json"
  "catalog --json"
)
index=0
for run in "${runs[@]}"; do
  index=$((index + 1))
  # Under valgrind the extension holds several times its usual memory and takes far longer: the host's
  # limits are lifted. A run is its words, split.
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --demangle=no --trace-children=yes --log-file=/dev/null \
    --callgrind-out-file="$work/$(printf '%02d' "$index").%p" "$host" --memory-limit 1024 --timeout 60000 $run >/dev/null
done

# The C libraries the programs link from Debian's archives keep the order they come in: SQLite above all,
# which the floors of the benchmarks link too.
for archive in libsqlite3.a libutf8proc.a libuuid.a; do
  nm --defined-only --format=posix "$(gcc -print-file-name="$archive")" 2>/dev/null | awk '{print $1}'
done >"$work/theirs"

mkdir -p cmake/hot-path
python3 - "$work" "$(realpath "$host")" cmake/hot-path/nesk-widget-host.ld "$(realpath "$extension")" \
  cmake/hot-path/NeskMacWidgets.ld <<'EOF'
import glob, os, re, subprocess, sys

work, programs = sys.argv[1], list(zip(sys.argv[2::2], sys.argv[3::2]))

theirs = set(open(os.path.join(work, "theirs")).read().split())
def ours(name):
    return name not in theirs and not name.startswith("0x")

def sections(name):
    """The sections a function's code may be in: a constructor or destructor is compiled once, under the
    name of its base-object variant (C2, D2), which the complete-object one (C1, D1) aliases."""
    names = [name]
    for complete, base in (("C1E", "C2E"), ("C1I", "C2I"), ("D1E", "D2E"), ("D1I", "D2I")):
        if complete in name:
            names.append(name.replace(complete, base, 1))
    return names

def executed(profile, binary, defined):
    """The functions of a program that ran in a callgrind profile of it. (Valgrind names no object for
    code outside the section it calls the text, as the hot path is: the functions are known by the
    program's own symbols instead.)"""
    names, order = {}, []
    with open(profile) as f:
        for line in f:
            if line.startswith("cmd:"):
                # The profile of another program.
                if os.path.realpath(line.split()[1]) != binary:
                    return []
                continue
            key, _, value = line.rstrip("\n").partition("=")
            if key not in ("fn", "cfn"):
                continue
            m = re.match(r"\((\d+)\)(?: (.*))?$", value)
            name = m.group(2) if m else value
            if m and name is not None:
                names[m.group(1)] = name
            elif m:
                name = names.get(m.group(1))
            if key == "fn" and name:
                name = re.sub(r"'\d+$", "", name)
                if name in defined and ours(name) and name not in order:
                    order.append(name)
    return order

for binary, script in programs:
    defined = set(subprocess.run(["nm", "--defined-only", "--format=posix", binary], capture_output=True, text=True,
                                 check=True).stdout.split())
    functions = []
    for profile in sorted(glob.glob(os.path.join(work, "[0-9][0-9].*"))):
        # Sorted within each run: the order callgrind names them in changes from one run to the next, and
        # the file should change only when the functions do.
        for name in sorted(executed(profile, binary, defined)):
            for section in sections(name):
                if section not in functions:
                    functions.append(section)
    with open(script, "w") as out:
        out.write("/* The hot path of %s: written by scripts/update-hot-paths.sh from callgrind runs of the\n"
                  "   usual requests; do not edit. Placed ahead of the rest of the code (INSERT), so that a\n"
                  "   request touches few of the program's pages. */\n" % os.path.basename(binary))
        out.write("SECTIONS\n{\n  .text.hot_path :\n  {\n")
        out.write("    *crt1.o(.text .text.*)\n    *crti.o(.text .text.*)\n    *crtbeginS.o(.text .text.*)\n")
        out.write("    *(.text.startup .text.startup.*)\n    *(.text.hot .text.hot.*)\n")
        for name in functions:
            out.write("    *(.text.%s)\n" % name)
        out.write("  }\n}\nINSERT BEFORE .text;\n")
    print("%s: %d functions" % (script, len(functions)))
EOF
