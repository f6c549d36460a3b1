#!/usr/bin/env python3
"""Checks that QML files name their text styles and re-word through their view-models: no
`Ui.font(<number>)` (a size of its own instead of a named style: Theme.font("style", Ui.sx) or
KitText's textStyle), no `font.family:` (the style carries its family), and no
`{ Loc.localeName; return … }` block (a view-model re-words its texts when the language changes).

Files still to convert are listed in tools/qml_text_pending.txt: a file off the list that holds one of
these fails the check, and so does a listed file that holds none any more (take it off), so the list
only shrinks. It reads the files only.

Usage: check_qml_text.py [--src DIR] [--pending FILE]
Exit status 1, one line per fault, when there is one."""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RULES = [
    (re.compile(r"\bUi\.font\(\s*[0-9.]+\s*\)"), "a font size of its own (Ui.font(<number>)): name a text style"),
    (re.compile(r"\bfont\.family\s*:"), "font.family: the text style carries its family"),
    (re.compile(r"\{\s*Loc\.localeName\s*;"), "a { Loc.localeName; ... } block: the view-model re-words its texts"),
]


def read_pending(path):
    pending = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                pending.add(line)
    return pending


def findings(src):
    found = {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(".qml"):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            with open(full, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    code = line.split("//", 1)[0]
                    for pattern, why in RULES:
                        if pattern.search(code):
                            found.setdefault(rel, []).append(f"{rel}:{number}: {why}")
    return found


def faults(src, pending):
    found = findings(src)
    out = []
    for rel in sorted(found):
        if rel not in pending:
            out.extend(found[rel])
    for rel in sorted(pending - set(found)):
        if os.path.exists(os.path.join(src, rel)):
            out.append(f"{rel}: converted: take it off the list of files to convert")
        else:
            out.append(f"{rel}: on the list of files to convert, but there is no such file")
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", default=os.path.normpath(os.path.join(HERE, "..", "src")))
    parser.add_argument("--pending", default=os.path.join(HERE, "qml_text_pending.txt"))
    parser.add_argument("--list", action="store_true", help="print the files that hold any, for the list")
    args = parser.parse_args()
    if args.list:
        for rel in sorted(findings(args.src)):
            print(rel)
        return 0
    found = faults(os.path.normpath(args.src), read_pending(args.pending))
    for f in found:
        print(f)
    if found:
        print(f"text check: {len(found)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
