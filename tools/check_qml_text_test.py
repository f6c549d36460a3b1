#!/usr/bin/env python3
"""Plants text faults in QML files of a scratch tree and checks that check_qml_text.py refuses each one
in a file off the list, lets it pass in a listed file, refuses a listed file that holds none, and
accepts the source tree as it stands."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_qml_text.py")

# (case, the line planted, whether the file is on the list, whether the check must refuse it)
CASES = [
    ("a size of its own", "font.pixelSize: Ui.font(13)", False, True),
    ("a family of its own", "font.family: Theme.sansFamily", False, True),
    ("a locale block", "text: { Loc.localeName; return vm.title }", False, True),
    ("a named style", 'font: Theme.font("bodyMedium", Ui.sx)', False, False),
    ("a text style of the kit", 'textStyle: "titleLarge"', False, False),
    ("a size of its own in a listed file", "font.pixelSize: Ui.font(13)", True, False),
    ("a listed file with nothing left", 'font: Theme.font("bodyMedium", Ui.sx)', True, True),
    ("a fault in a comment", "// font.family: was set here", False, False),
]


def run(src, pending):
    return subprocess.run([sys.executable, CHECK, "--src", src, "--pending", pending], capture_output=True, text=True)


def main():
    failures = []
    tree = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
    if tree.returncode != 0:
        failures.append("the tree as it stands is refused:\n" + tree.stdout)
    for name, line, listed, refused in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "src")
            path = "features/staff/presentation/A.qml"
            os.makedirs(os.path.join(src, os.path.dirname(path)))
            with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                f.write("import QtQuick\nText {\n    " + line + "\n}\n")
            pending = os.path.join(tmp, "pending.txt")
            with open(pending, "w", encoding="utf-8") as f:
                f.write("# to convert\n" + (path + "\n" if listed else ""))
            result = run(src, pending)
            if (result.returncode != 0) != refused:
                failures.append(f"{name}: exit {result.returncode}\n{result.stdout}{result.stderr}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
