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
exec ./build/run/src/glimmerpad "${args[@]}"
