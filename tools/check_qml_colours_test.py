#!/usr/bin/env python3
"""Plants colour literals in QML files of a scratch tree and checks that check_qml_colours.py refuses
each one outside the theme and the kit, accepts them inside, and accepts the source tree as it stands."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_qml_colours.py")

# (what is planted, the file, its line, whether the check must refuse it)
PLANTS = [
    ("a hex colour in a screen", "features/staff/presentation/A.qml", 'color: "#7066E0"', True),
    ("a colour made with Qt.rgba", "app/scaffold/B.qml", "border.color: Qt.rgba(0, 0, 0, 0.5)", True),
    ("a named colour", "features/staff/presentation/C.qml", 'color: "white"', True),
    ("a named colour for a canvas", "features/staff/presentation/D.qml", 'ctx.fillStyle = "black"', True),
    ("a theme role", "features/staff/presentation/E.qml", "color: Theme.accent", False),
    ("a word that is no colour", "features/staff/presentation/F.qml", 'text: "white"', False),
    ("a colour inside the theme", "app/theme/G.qml", 'readonly property color x: "#FFFFFF"', False),
    ("a colour inside the kit", "shared/ui/H.qml", 'color: "#000000"', False),
    ("a tier's sample colour in the dialog gallery", "app/gallery/I.qml", 'colorHex: "#C9A96E"', False),
]


def run(src):
    return subprocess.run([sys.executable, CHECK, "--src", src], capture_output=True, text=True)


def main():
    failures = []
    tree = run(os.path.normpath(os.path.join(HERE, "..", "src")))
    if tree.returncode != 0:
        failures.append("the tree as it stands is refused:\n" + tree.stdout)
    for name, path, line, refused in PLANTS:
        with tempfile.TemporaryDirectory() as src:
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full))
            with open(full, "w", encoding="utf-8") as f:
                f.write("import QtQuick\nItem {\n    " + line + "\n}\n")
            result = run(src)
            if (result.returncode != 0) != refused:
                failures.append(f"{name}: {'not refused' if refused else 'refused'}:\n{result.stdout}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
