#!/usr/bin/env bash
# Sets up the machine, builds Glimmerpad with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
preset=${GLIMMERPAD_PRESET:-ci}
jobs=$(nproc)
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  ctest --preset "$preset" -j "$jobs"
