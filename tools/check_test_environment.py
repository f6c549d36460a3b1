#!/usr/bin/env python3
"""Checks that every Google Test case ctest discovered in a build's test folder runs with each of the
environment variables the build gives the tests (tests/CMakeLists.txt). Reads ctest's own listing
of the tests (`ctest --show-only=json-v1`), which holds the properties ctest runs each one with.

Usage: check_test_environment.py --ctest CTEST --dir BUILD_TESTS_FOLDER --expect NAME [--expect NAME]...
Exit status 1, with the tests that lack a variable, when there is one; also when no test was found."""
import argparse
import json
import subprocess
import sys


def environment_of(test):
    for prop in test.get("properties", []):
        if prop.get("name") == "ENVIRONMENT":
            value = prop.get("value", [])
            return [value] if isinstance(value, str) else value
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--expect", action="append", required=True)
    args = parser.parse_args()

    listing = subprocess.run([args.ctest, "--show-only=json-v1"], cwd=args.dir, capture_output=True, text=True)
    if listing.returncode != 0:
        print(listing.stderr, file=sys.stderr)
        return 1
    tests = json.loads(listing.stdout).get("tests", [])
    # The discovered cases: their command names one case of the program.
    cases = [t for t in tests if any(str(a).startswith("--gtest_filter=") for a in t.get("command", []))]
    if not cases:
        print("no discovered test cases in " + args.dir)
        return 1
    lacking = {}
    for case in cases:
        names = {entry.split("=", 1)[0] for entry in environment_of(case)}
        for expected in args.expect:
            if expected not in names:
                lacking.setdefault(expected, []).append(case["name"])
    for name, which in sorted(lacking.items()):
        print("%d of %d tests run without %s, among them: %s" % (len(which), len(cases), name, ", ".join(which[:5])))
    if lacking:
        return 1
    print("%d tests, each with %s" % (len(cases), ", ".join(args.expect)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
