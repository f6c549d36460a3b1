#!/usr/bin/env python3
"""Plants pairs of files in a small tree and checks that check_unity_names.py refuses two files of
one unity area defining the same file-local name, whichever kind of name, and leaves alone what a
unity source joins safely: one name in two areas, in two namespaces, the same alias twice, a
function declared in a header's namespace and defined once."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_unity_names.py")

# (what, first file and text, second file and text, the clash line expected or None)
CASES = [
    ("two helpers of one signature in an anonymous namespace",
     ("src/features/ticket/presentation/a_flow.cpp", "namespace glimmerpad::ticket {\nnamespace {\nint statusOf(const std::exception_ptr& e) { return 0; }\n}\n}\n"),
     ("src/features/ticket/presentation/z_flow.cpp", "namespace glimmerpad::ticket {\nnamespace {\nint statusOf(const std::exception_ptr& e) {\n    return 1;\n}\n} // namespace\n}\n"),
     "src/features/ticket: glimmerpad::ticket::(anonymous)::statusOf is defined in src/features/ticket/presentation/a_flow.cpp, src/features/ticket/presentation/z_flow.cpp"),
    ("two static functions of one area in different folders",
     ("src/core/sales/data/a.cpp", "namespace glimmerpad {\nstatic QString label(int n) { return {}; }\n}\n"),
     ("src/core/sales/b.cpp", "namespace glimmerpad {\nstatic QString label(const QString& s) {\n    return s;\n}\n}\n"),
     "src/core/sales: glimmerpad::label is defined in src/core/sales/b.cpp, src/core/sales/data/a.cpp"),
    ("two constants at namespace scope",
     ("src/core/sales/a.cpp", "namespace glimmerpad {\nconstexpr int kLimit = 5;\n}\n"),
     ("src/core/sales/b.cpp", "namespace glimmerpad {\nconst std::string kLimit{\"x\"};\n}\n"),
     "src/core/sales: glimmerpad::kLimit is defined in src/core/sales/a.cpp, src/core/sales/b.cpp"),
    ("two local types",
     ("tests/features/cart/data/a_test.cpp", "namespace {\nstruct Fixture : Base {\n    int x = 0;\n};\n}\n"),
     ("tests/features/cart/presentation/b_test.cpp", "namespace {\nclass Fixture {\n};\n}\n"),
     "tests/features/cart: (anonymous)::Fixture is defined in tests/features/cart/data/a_test.cpp, tests/features/cart/presentation/b_test.cpp"),
    ("two aliases of different types",
     ("src/core/terminal/a.cpp", "namespace glimmerpad::terminal {\nusing Json = nlohmann::json;\n}\n"),
     ("src/core/terminal/b.cpp", "namespace glimmerpad::terminal {\nusing Json = nlohmann::ordered_json;\n}\n"),
     "src/core/terminal: glimmerpad::terminal::Json is defined in src/core/terminal/a.cpp, src/core/terminal/b.cpp"),
    ("the same alias twice", ("src/core/terminal/a.cpp", "namespace glimmerpad::terminal {\nusing Json = nlohmann::json;\n}\n"),
     ("src/core/terminal/b.cpp", "namespace glimmerpad::terminal {\nusing Json = nlohmann::json;\n}\n"), None),
    ("one name in two areas",
     ("src/features/cart/a.cpp", "namespace {\nint lineIdOf(const QString& key) { return 1; }\n}\n"),
     ("src/features/ticket/a.cpp", "namespace {\nint lineIdOf(const QString& key) { return 2; }\n}\n"), None),
    ("one name in two namespaces of an area",
     ("src/features/cart/a.cpp", "namespace glimmerpad::checkin {\nnamespace {\nint count() { return 1; }\n}\n}\n"),
     ("src/features/cart/b.cpp", "namespace glimmerpad::checkout {\nnamespace {\nint count() { return 2; }\n}\n}\n"), None),
    ("functions with external linkage, members and locals",
     ("src/features/cart/a.cpp", "namespace glimmerpad {\nint shared(int);\nint Cart::size() const { int n = 0; return n; }\nQ_LOGGING_CATEGORY(lc, \"cart\")\n}\n"),
     ("src/features/cart/b.cpp", "namespace glimmerpad {\nint shared(int x) { return x; }\nint Till::size() const { int n = 1; return n; }\n// static int helper() in a comment\n}\n"), None),
]


def main():
    failures = []
    for what, first, second, expected in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            roots = set()
            for rel, text in (first, second):
                path = os.path.join(tmp, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                roots.add(rel.split("/")[0])
            args = [sys.executable, CHECK]
            for root in sorted(roots):
                args += ["--root", os.path.join(tmp, root)]
            result = subprocess.run(args, capture_output=True, text=True)
            lines = result.stdout.splitlines()
            if expected is None:
                if result.returncode != 0 or lines:
                    failures.append(f"{what}: expected no clash, got:\n{result.stdout}{result.stderr}")
            elif result.returncode != 1 or lines != [expected]:
                failures.append(f"{what}: expected \"{expected}\", got:\n{result.stdout}{result.stderr}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
