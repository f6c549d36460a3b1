#!/usr/bin/env python3
"""Runs the tests that depend on the hour at one instant of the store's zone.

A test depends on the hour when it seeds the demonstration store (which books, opens and closes around
the moment it is made) or reads the clock. This picks, from the test sources of a program, every file
that does so or includes a test header that does, takes their test suites, and runs each suite in a
process of its own (as ctest runs each test alone) whose clock stands at the instant: the process's
wall clock is moved with libfaketime, so the primary inside the test, the seed and the test read the
same instant; its time zone is the store's, and its steady clock is left alone (timers and waits run
as they do). The instant runs on from the start of the process as the wall clock would.

    hour_sweep.py --program build/ci/tests/feature_screen_tests --sources tests/features \
        --only /presentation/ --at 2026-11-01T01:30:00-05:00 --zone America/New_York

--shard I/N runs every Nth suite from the Ith; --leave-out takes gtest patterns of tests not run;
--list prints the suites. Exit status: 0 when every suite passed, 1 when one failed, 2 when the sweep
cannot run.
"""

import argparse
import datetime
import os
import re
import subprocess
import sys
import time
from pathlib import Path

FAKETIME_LIBRARY_NAMES = ("libfaketimeMT.so.1", "libfaketime.so.1")
FAKETIME_DIRS = ("/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/aarch64-linux-gnu/faketime", "/usr/lib/faketime",
                 "/usr/local/lib/faketime")

# What makes a test depend on the hour: the demonstration store seeded, in the file or in a test header
# it includes (at any depth), or the clock read in the test's own file. (A clock read in a shared
# fixture, as the primary fixture's clock starting at the wall clock, does not pick every test over it.)
DEMO_MARKERS = re.compile(r"\bScreenRig\b|\bseedAllDemoData\b|\bseedDemoStore\b|\bDemoStore\b|\bDemoProgram\b")
CLOCK_MARKERS = re.compile(
    r"QDateTime::currentDateTime|QDate::currentDate|QTime::currentTime|currentMSecsSinceEpoch"
    r"|currentSecsSinceEpoch|system_clock::now|\bDateTime::now\(\)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SUITE = re.compile(r"^\s*TEST(_F|_P)?\(\s*(\w+)\s*,", re.MULTILINE)


def sources_under(roots):
    files = []
    for root in roots:
        files += [p for p in Path(root).rglob("*") if p.suffix in (".cpp", ".h") and p.is_file()]
    return files


def hour_dependent(files, support):
    """The files that seed the demonstration store (themselves or through a test header they include)
    or read the clock themselves."""
    text = {p: p.read_text(encoding="utf-8", errors="replace") for p in files + support}
    by_name = {}
    for p in text:
        by_name.setdefault(p.name, []).append(p)
    seeding = {p for p, t in text.items() if DEMO_MARKERS.search(t)}
    changed = True
    while changed:
        changed = False
        for p, t in text.items():
            if p not in seeding and any(h in seeding for inc in INCLUDE.findall(t) for h in by_name.get(Path(inc).name, [])):
                seeding.add(p)
                changed = True
    return [p for p in files if p in seeding or CLOCK_MARKERS.search(text[p])]


def suites_of(files):
    suites = set()
    for p in files:
        for kind, name in SUITE.findall(p.read_text(encoding="utf-8", errors="replace")):
            suites.add((name, kind == "_P"))
    return sorted(suites)


def gtest_filter(suites):
    parts = []
    for name, parameterised in suites:
        parts.append(f"{name}.*")
        if parameterised:
            parts.append(f"*/{name}.*")
    return ":".join(parts)


def faketime_library():
    for d in FAKETIME_DIRS:
        for n in FAKETIME_LIBRARY_NAMES:
            if (Path(d) / n).is_file():
                return str(Path(d) / n)
    return None


def sanitizer_runtime(program):
    """The AddressSanitizer runtime the program links, which must come first in LD_PRELOAD."""
    try:
        out = subprocess.run(["ldd", program], capture_output=True, text=True, check=False).stdout
    except OSError:
        return None
    for line in out.splitlines():
        m = re.search(r"(libasan\.so[.\d]*)\s+=>\s+(\S+)", line)
        if m:
            return m.group(2)
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", required=True)
    ap.add_argument("--sources", action="append", required=True, help="a folder of the program's test sources")
    ap.add_argument("--support", action="append", default=[], help="a folder of shared test headers")
    ap.add_argument("--only", help="keep only the sources whose path holds this text")
    ap.add_argument("--exclude", help="leave out the sources whose path holds this text")
    ap.add_argument("--at", required=True, help="the instant, ISO 8601 with its offset")
    ap.add_argument("--zone", required=True, help="the store's time zone")
    ap.add_argument("--shard", help="I/N: every Nth suite, from the Ith (0-based)")
    ap.add_argument("--leave-out", action="append", default=[], help="a gtest pattern of tests not run")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()

    instant = datetime.datetime.fromisoformat(args.at)
    if instant.tzinfo is None:
        print(f"hour sweep: {args.at} has no offset from UTC", file=sys.stderr)
        return 2
    files = sources_under(args.sources)
    if args.only:
        files = [p for p in files if args.only in p.as_posix()]
    if args.exclude:
        files = [p for p in files if args.exclude not in p.as_posix()]
    suites = suites_of(hour_dependent(files, sources_under(args.support)))
    if args.shard:
        index, count = (int(x) for x in args.shard.split("/"))
        suites = suites[index::count]
    if args.list:
        for name, _ in suites:
            print(name)
        return 0
    if not suites:
        print("hour sweep: no test of these sources depends on the hour")
        return 0

    library = faketime_library()
    if not library:
        print("hour sweep: libfaketime is not installed (scripts/setup.sh installs it)", file=sys.stderr)
        return 2
    preload = [library]
    runtime = sanitizer_runtime(args.program)
    if runtime:
        preload.insert(0, runtime)
    env = dict(os.environ)
    env["TZ"] = args.zone
    env["LD_PRELOAD"] = ":".join(preload + ([env["LD_PRELOAD"]] if env.get("LD_PRELOAD") else []))
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    env["FAKETIME_DONT_RESET"] = "1"  # a child process keeps its parent's clock
    leave_out = ":".join(args.leave_out)

    print(f"hour sweep: {len(suites)} suites at {instant.isoformat()} in {args.zone}", flush=True)
    failed = []
    for suite in suites:
        test_filter = gtest_filter([suite]) + (f"-{leave_out}" if leave_out else "")
        # An offset from the real clock, taken as the process starts: the instant then runs on.
        env["FAKETIME"] = "%+d" % round(instant.timestamp() - time.time())
        run = subprocess.run([args.program, "--gtest_filter=" + test_filter], env=env, check=False,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        if run.returncode != 0:
            failed.append(suite[0])
            sys.stdout.write(run.stdout)
            print(f"hour sweep: {suite[0]} failed at {instant.isoformat()} (status {run.returncode})", flush=True)
    print(f"hour sweep at {instant.isoformat()}: {len(suites) - len(failed)} passed, {len(failed)} failed")
    for name in failed:
        print(f"  {name}")
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())
