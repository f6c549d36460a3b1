#!/usr/bin/env bash
# The job count of run.sh and test.sh: the smaller of the cores and the memory over one compile's need.
set -uo pipefail
source "$(dirname "$0")/jobs.sh"
failures=0
check() {
  local want=$1 got=$2 what=$3
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: $got jobs, expected $want"
    failures=$((failures + 1))
  fi
}

gb=1048576   # kB
# cores  available memory (kB)  jobs
while read -r cores mem jobs; do
  [ -z "$cores" ] && continue
  [ "$mem" = "-" ] && mem=""
  check "$jobs" "$(glimmerpad_jobs_for "$cores" "$mem")" "$cores cores, ${mem:-unknown} kB"
done <<TABLE
15 $((16 * gb)) 8
15 $((64 * gb)) 15
2  $((4 * gb))  2
2  $((3 * gb))  1
4  $((7 * gb))  3
8  $((1 * gb))  1
1  $((32 * gb)) 1
15 0            1
6  -            6
TABLE

# GLIMMERPAD_JOBS overrides the rule, and a count that is not a number is refused.
check 4 "$(GLIMMERPAD_JOBS=4 glimmerpad_jobs)" "GLIMMERPAD_JOBS=4"
check 32 "$(GLIMMERPAD_JOBS=32 glimmerpad_jobs)" "GLIMMERPAD_JOBS=32"
for bad in 0 -2 four "2 4"; do
  if out=$(GLIMMERPAD_JOBS=$bad glimmerpad_jobs 2>/dev/null); then
    echo "FAIL: GLIMMERPAD_JOBS=\"$bad\" was taken as $out jobs"
    failures=$((failures + 1))
  fi
done
# Unset, this machine gets at least one job and no more than its cores.
here=$(GLIMMERPAD_JOBS= glimmerpad_jobs)
if [ "$here" -lt 1 ] || [ "$here" -gt "$(nproc)" ]; then
  echo "FAIL: $here jobs on a machine of $(nproc) cores"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "job count: every case holds"
exit $((failures > 0))
