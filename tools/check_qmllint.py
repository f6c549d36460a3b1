#!/usr/bin/env python3
"""Runs Qt's qmllint target of the QML module (glimmerpad_app_qmllint: qmllint with the module's and
Qt's import paths and resources) and holds its warnings to the files still to convert.

A warning in a file that is not on the list fails the check, and so does a listed file that has no
warning any more: take it off, so the list only shrinks until it is empty and the target runs clean.

Usage: check_qmllint.py --build DIR [--pending FILE]
       check_qmllint.py --output LOG [--pending FILE]   (reads a saved qmllint output instead)
Exit status 1, with one line per fault, when there is one."""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.normpath(os.path.join(HERE, "..", "src"))
WARNING = re.compile(r"^Warning: (?P<path>[^:]+\.qml):(?P<line>\d+):(?P<col>\d+): (?P<text>.*)$")


def read_pending(path):
    pending = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                pending.add(line)
    return pending


def warnings_by_file(output, src):
    found = {}
    for line in output.splitlines():
        m = WARNING.match(line.strip())
        if not m:
            continue
        rel = os.path.relpath(os.path.normpath(m.group("path")), src).replace(os.sep, "/")
        found.setdefault(rel, []).append(f"{rel}:{m.group('line')}:{m.group('col')}: {m.group('text')}")
    return found


def faults(output, pending, src):
    found = warnings_by_file(output, src)
    out = []
    for rel in sorted(found):
        if rel not in pending:
            out.extend(found[rel])
    for rel in sorted(pending):
        if rel not in found:
            if os.path.exists(os.path.join(src, rel)):
                out.append(f"{rel}: no qmllint warning left: take it off the list of files to convert")
            else:
                out.append(f"{rel}: on the list of files to convert, but there is no such file")
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build")
    parser.add_argument("--output")
    parser.add_argument("--src", default=SRC)
    parser.add_argument("--pending", default=os.path.join(HERE, "qmllint_pending.txt"))
    args = parser.parse_args()
    if args.output:
        with open(args.output, encoding="utf-8") as f:
            output = f.read()
    elif args.build:
        run = subprocess.run(["cmake", "--build", args.build, "--target", "glimmerpad_app_qmllint"],
                             capture_output=True, text=True)
        output = run.stdout + run.stderr
        if run.returncode != 0 and "Warning:" not in output:
            print(output)
            print("qmllint check: the qmllint target failed without a warning", file=sys.stderr)
            return 1
    else:
        parser.error("--build or --output is needed")
    found = faults(output, read_pending(args.pending), os.path.normpath(args.src))
    for f in found:
        print(f)
    if found:
        print(f"qmllint check: {len(found)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
