#!/usr/bin/env bash
# Sets up the machine, builds Glimmerpad and starts it as the store's primary device.
# Without a display, run it as: QT_QPA_PLATFORM=offscreen scripts/run.sh
# scripts/run.sh --demo opens a new store as the demonstration store (see README.md).
# Builds the run preset (the program alone, optimised, in build/run) with GLIMMERPAD_JOBS jobs (default:
# every core, fewer where the available memory would not hold them; see scripts/jobs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/jobs.sh
jobs=$(glimmerpad_jobs)
bash scripts/setup.sh
cmake --preset run
cmake --build --preset run -j "$jobs"
# --demo: a new store (no staff, onboarding not finished) becomes the demonstration store; without a
# first_run.json the program makes the staff PINs and prints them once.
args=()
for arg in "$@"; do
  if [ "$arg" = "--demo" ]; then export GLIMMERPAD_DEMO_STORE=1; else args+=("$arg"); fi
done
# The program runs as a process of its own rather than in this one's place, so that the time the
# system gives for its start (its start-up lines) is its own and not this script's, set-up and build
# included. Ctrl+C reaches it directly (one process group); a stop asked of this script is passed on,
# and the script ends with the program's status.
./build/run/src/glimmerpad ${args[@]+"${args[@]}"} <&0 &
program=$!
trap 'kill -TERM "$program" 2>/dev/null || true' TERM HUP
trap '' INT
status=0
while true; do
  wait "$program" && status=0 || status=$?
  kill -0 "$program" 2>/dev/null || break
done
exit "$status"
