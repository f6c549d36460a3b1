#!/usr/bin/env python3
"""Plants texts in a scratch tree and checks that check_simplified_words.py refuses a Taiwan word in a
Simplified text (QML and C++, with and without a language argument, a text split over lines), leaves
the same word alone in a Traditional text, mends what it finds with --fix, and accepts the source tree
as it stands."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_simplified_words.py")

# (case, file name, contents, whether the check must refuse it)
CASES = [
    ("QML, Simplified", "A.qml", 'Text { text: Loc.tr3("Settings", "設定", "设定") }\n', True),
    ("QML, mainland word", "A.qml", 'Text { text: Loc.tr3("Settings", "設定", "设置") }\n', False),
    ("the same word only in Traditional", "A.qml", 'Text { text: Loc.tr3("Sign in", "登入", "登录") }\n', False),
    ("C++ with a language first", "a.cpp",
     'auto s = tr3(language, QStringLiteral("Print"), QStringLiteral("列印"), QStringLiteral("列印"));\n', True),
    ("C++ text over two lines", "a.cpp",
     'auto s = tr3("Import finished",\n             "匯入完成", "汇入" "完成");\n', True),
    ("a call inside an argument", "a.cpp",
     'auto s = tr3(name(1, 2), "Device", "裝置", "设备");\n', False),
]


def run(src, *extra):
    return subprocess.run([sys.executable, CHECK, "--src", src, *extra], capture_output=True, text=True)


def main():
    failures = []
    tree = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
    if tree.returncode != 0:
        failures.append("the tree as it stands is refused:\n" + tree.stdout)
    for name, file_name, contents, refused in CASES:
        with tempfile.TemporaryDirectory() as src:
            with open(os.path.join(src, file_name), "w", encoding="utf-8") as f:
                f.write(contents)
            result = run(src)
            if (result.returncode != 0) != refused:
                failures.append(f"{name}: exit {result.returncode}\n{result.stdout}{result.stderr}")
    with tempfile.TemporaryDirectory() as src:
        path = os.path.join(src, "A.qml")
        with open(path, "w", encoding="utf-8") as f:
            f.write('Text { text: Loc.tr3("Sign in again", "重新登入", "重新登入设定") }\n')
        run(src, "--fix")
        with open(path, encoding="utf-8") as f:
            fixed = f.read()
        if '"重新登入", "重新登录设置"' not in fixed or run(src).returncode != 0:
            failures.append("--fix did not write the mainland words only in the Simplified text:\n" + fixed)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
