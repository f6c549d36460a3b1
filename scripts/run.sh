#!/usr/bin/env bash
# Sets up the machine, builds Glimmerpad and starts it as the store's primary device.
# Without a display, run it as: QT_QPA_PLATFORM=offscreen scripts/run.sh
# scripts/run.sh --demo opens a new store as the demonstration store (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset dev
cmake --build --preset dev -j "$(nproc)" --target glimmerpad
# --demo: a new store (no staff, onboarding not finished) becomes the demonstration store; without a
# first_run.json the program makes the staff PINs and prints them once.
args=()
for arg in "$@"; do
  if [ "$arg" = "--demo" ]; then export GLIMMERPAD_DEMO_STORE=1; else args+=("$arg"); fi
done
exec ./build/dev/src/glimmerpad "${args[@]}"
