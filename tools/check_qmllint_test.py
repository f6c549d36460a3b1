#!/usr/bin/env python3
"""Feeds check_qmllint.py saved qmllint output over a scratch tree and checks what it refuses: a
warning in a file off the list, a listed file without a warning or that does not exist; and what it
lets pass: warnings of listed files, Info lines, a clean run with an empty list."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_qmllint.py")

# (case, files in the tree, files on the list, qmllint output with SRC for the tree, refused)
CASES = [
    ("a clean run, nothing listed", ["a/A.qml"], [], "", False),
    ("a warning in a listed file", ["a/A.qml"], ["a/A.qml"],
     "Warning: SRC/a/A.qml:3:5: Unqualified access\nInfo: You first have to give the element an id\n", False),
    ("a warning in a file off the list", ["a/A.qml", "b/B.qml"], ["a/A.qml"],
     "Warning: SRC/a/A.qml:3:5: Unqualified access\nWarning: SRC/b/B.qml:9:1: Property \"x\" not found\n", True),
    ("a listed file with no warning left", ["a/A.qml"], ["a/A.qml"], "Info: nothing\n", True),
    ("a listed file that is gone", [], ["a/Gone.qml"], "", True),
]


def main():
    failures = []
    for name, files, listed, output, refused in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "src")
            for rel in files:
                os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
                open(os.path.join(src, rel), "w").close()
            os.makedirs(src, exist_ok=True)
            pending = os.path.join(tmp, "pending.txt")
            with open(pending, "w") as f:
                f.write("# files to convert\n" + "".join(r + "\n" for r in listed))
            log = os.path.join(tmp, "lint.log")
            with open(log, "w") as f:
                f.write(output.replace("SRC", src))
            run = subprocess.run([sys.executable, CHECK, "--output", log, "--src", src, "--pending", pending],
                                 capture_output=True, text=True)
            if (run.returncode != 0) != refused:
                failures.append(f"{name}: exit {run.returncode}\n{run.stdout}{run.stderr}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
