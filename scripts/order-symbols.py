#!/usr/bin/env python3
"""Writes cmake/quick-start.order: the functions of our quick-start programs that their cold paths run,
in the order a traced run first meets them. The linker lays those functions out first and side by side,
so that a start touches as few pages of code as it can.

The traced runs, under valgrind's callgrind, on a store holding an example snapshot:
  - nesk-widget-host timeline com.brolt.nesk.widget.now --json, with the widget extension it starts (with
    room for valgrind, which holds far more memory and time than the limits allow);
  - NeskSafari answering one native message.
Kept: the functions defined in those programs, SQLite's excepted (it is laid out as the C floors the
benchmarks compare us with lay it out). Run it after a change to what these paths call, on a tree built
without sanitizers, and commit the list; a function missing from it only lands after the listed ones.

  scripts/order-symbols.py [BUILD_DIR]        (needs valgrind)
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(__file__).resolve().parent.parent
build = Path(sys.argv[1] if len(sys.argv) > 1 else root / "build").resolve()
host = build / "bin" / "nesk-widget-host"
extension = build / "libexec" / "nesk" / "NeskMacWidgets"
safari = build / "libexec" / "nesk" / "NeskSafari"
output = root / "cmake" / "quick-start.order"


def fail(message):
    print(f"order-symbols: {message}", file=sys.stderr)
    sys.exit(1)


def defined_functions(path):
    """Names of the functions an ELF file or archive defines."""
    listing = subprocess.run(["nm", "--defined-only", str(path)], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwW":
            names.add(parts[2])
    return names


def met_functions(profile):
    """Function names in a callgrind profile, in the order the profile first names them."""
    names = []
    for line in profile.read_text(errors="replace").splitlines():
        match = re.match(r"^c?fn=\(\d+\) (.+)$", line)
        if match:
            names.append(match.group(1))
    return names


def sqlite_archive():
    for folder in ("/usr/lib/x86_64-linux-gnu", "/usr/lib"):
        candidate = Path(folder) / "libsqlite3.a"
        if candidate.exists():
            return candidate
    fail("libsqlite3.a is not installed (libsqlite3-dev)")


def main():
    if shutil.which("valgrind") is None:
        fail("valgrind is not installed")
    for program in (host, extension, safari):
        if not os.access(program, os.X_OK):
            fail(f"{program} is not built")
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, XDG_DATA_HOME=scratch)
        subprocess.run([str(build / "bin" / "nesk-defaults"), "write", "nesk.widget.now", "--data-file",
                        str(root / "examples" / "now-typical.json")], env=env, check=True, stdout=subprocess.DEVNULL)
        callgrind = ["valgrind", "--tool=callgrind", "--trace-children=yes", "--demangle=no",
                     f"--callgrind-out-file={scratch}/profile.%p"]
        subprocess.run(callgrind + [str(host), "--memory-limit", "1024", "--timeout", "60000", "timeline", "com.brolt.nesk.widget.now", "--json"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        message = b'{"action":"ping"}'
        subprocess.run(callgrind + [str(safari)], env=env, input=struct.pack("=I", len(message)) + message,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        profiles = sorted(Path(scratch).glob("profile.*"), key=lambda p: int(p.suffix[1:]))
        if len(profiles) < 3:
            fail(f"expected profiles of the host, the extension and NeskSafari, found {len(profiles)}")
        ours = defined_functions(host) | defined_functions(extension) | defined_functions(safari)
        ours -= defined_functions(sqlite_archive())
        order, seen = [], set()
        for profile in profiles:
            for name in met_functions(profile):
                if name in ours and name not in seen:
                    seen.add(name)
                    order.append(name)
    output.write_text("\n".join(order) + "\n")
    print(f"order-symbols: {len(order)} functions in {output.relative_to(root)}")


main()
