#!/usr/bin/env bash
# Prints how long a cold build of a preset (ci unless told) takes on two cores: a fresh build folder,
# the compiler cache off, two jobs pinned to CPUs 0 and 1. On the ci preset this is what CI costs on a
# new two-core machine; on the run preset, what the first start of the program waits for.
#
# Usage: scripts/cold_build_time.sh [build-folder]   (default: a new temporary folder, removed after)
# Environment: COLD_BUILD_PRESET (default ci), COLD_BUILD_TARGET (default: every target the preset
# configures; e.g. glimmerpad for the program alone), COLD_BUILD_CPUS (default 0,1), COLD_BUILD_JOBS
# (default 2), KEEP=1 keeps the folder, COLD_BUILD_CMAKE_ARGS adds configure arguments (to try a
# setting before it goes into the preset).
# Prints the wall time of the build step, the span and step count of its ninja log, and the slowest
# steps, so a change that slows CI shows where.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${COLD_BUILD_PRESET:-ci}
target=${COLD_BUILD_TARGET:-}
cpus=${COLD_BUILD_CPUS:-0,1}
jobs=${COLD_BUILD_JOBS:-2}
dir=${1:-}
if [ -z "$dir" ]; then
  dir=$(mktemp -d "${TMPDIR:-/tmp}/glimmerpad-cold-XXXXXX")
  [ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$dir"' EXIT
elif [ -e "$dir" ]; then
  # Only ever empties a build folder of ours.
  if [ -n "$(ls -A "$dir")" ] && [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "cold_build_time: $dir is not an empty folder or a build folder; refusing to empty it" >&2
    exit 1
  fi
  rm -rf "$dir"
fi

export CCACHE_DISABLE=1
configure_start=$(date +%s.%N)
if ! out=$(taskset -c "$cpus" cmake --preset "$preset" -B "$dir" ${COLD_BUILD_CMAKE_ARGS:-} 2>&1); then
  echo "$out"
  exit 1
fi

start=$(date +%s.%N)
configure=$(python3 -c "print(f'{$start - $configure_start:.0f}')")
if ! taskset -c "$cpus" cmake --build "$dir" -j "$jobs" ${target:+--target "$target"} >"$dir/cold_build.log" 2>&1; then
  tail -n 40 "$dir/cold_build.log"
  echo "cold_build_time: the build failed" >&2
  exit 1
fi
end=$(date +%s.%N)

python3 - "$dir/.ninja_log" "$start" "$end" "$cpus" "$jobs" "$preset" "${target:-all}" "$configure" <<'EOF'
import sys
log, start, end, cpus, jobs, preset, target, configure = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), *sys.argv[4:]
steps = {}   # one entry per command: a step with several outputs logs each of them
for line in open(log):
    if line.startswith("#"):
        continue
    b, e, _, out, cmd = line.rstrip("\n").split("\t")
    steps.setdefault(cmd, (out, int(b), int(e)))
steps = {out: (b, e) for out, b, e in steps.values()}
span = (max(e for _, e in steps.values()) - min(b for b, _ in steps.values())) / 1000
cpu = sum(e - b for b, e in steps.values()) / 1000
print(f"cold {preset} build (target {target}) on CPUs {cpus}, -j{jobs}, no compiler cache: {end - start:.0f} s wall (configure before it: {configure} s)")
print(f"ninja log: {len(steps)} steps, span {span:.0f} s, {cpu:.0f} s summed over steps")
print("slowest steps:")
for out, (b, e) in sorted(steps.items(), key=lambda kv: kv[1][0] - kv[1][1])[:10]:
    print(f"  {(e - b) / 1000:7.1f} s  {out}")
EOF
