#!/usr/bin/env python3
"""Checks that the data domains of a write reach the device's bus in one place: the interceptor that
reads what each reply of the primary names (src/core/data). A call of `announce(` or
`invalidateDomains(` anywhere else in src/ is a hand-written list of what a write changed, which the
primary already names; it fails the check. `invalidateAllDomains()` (the server's revive, not a
write) is left alone. What a data import wrote on the primary, which no reply names, reaches the bus
through `refreshImportedDomains(` only, called by the import dialog's host (src/features/data_import)
and by the backup page's data tools, whose wipe of this device's own store no reply names either,
and nowhere else. Reads C++ and QML text only and builds nothing.

Usage: check_domain_announcements.py [--src DIR]
Exit status 1 and one line per call outside src/core/data."""
import argparse
import os
import re
import sys

CALL = re.compile(r"\b(announce|invalidateDomains)\s*\(")
ALLOWED = ("core/data/",)
IMPORTED = re.compile(r"\brefreshImportedDomains\s*\(")
IMPORTED_ALLOWED = ("core/data/", "features/data_import/", "features/settings/presentation/backup_restore_view_model.cpp")
EXTENSIONS = (".h", ".hpp", ".cpp", ".qml", ".js")


def code_of(line):
    """The line without a trailing // comment (a URL inside a string keeps its text)."""
    cut = line.find("//")
    while cut > 0 and line[cut - 1] == ":":
        cut = line.find("//", cut + 2)
    return line if cut < 0 else line[:cut]


def faults(src):
    out = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(EXTENSIONS):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    code = code_of(line)
                    if IMPORTED.search(code) and not rel.startswith(IMPORTED_ALLOWED):
                        out.append(f"{rel}:{number}: refreshImportedDomains( outside the import dialog's host and the "
                                   "backup page's tools: what an import wrote is told once, when its dialog closes")
                    if rel.startswith(ALLOWED):
                        continue
                    m = CALL.search(code)
                    if m:
                        out.append(f"{rel}:{number}: {m.group(1)}( outside core/data: the primary names a write's "
                                   "domains on its reply, and the client's interceptor tells the bus")
    return sorted(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src"))
    args = parser.parse_args()
    found = faults(os.path.normpath(args.src))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
