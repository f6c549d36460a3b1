#!/usr/bin/env bash
# Sets up the machine, builds Glimmerpad with its tests and runs every test.
# --sanitize: builds the sanitize preset (AddressSanitizer and UndefinedBehaviorSanitizer) into
# build/sanitize instead and runs every test under it, with the suppressions in scripts/sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${GLIMMERPAD_PRESET:-ci}
source scripts/jobs.sh
jobs=$(glimmerpad_jobs)
case "${1:-}" in
  "") ;;
  --sanitize) preset=sanitize ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  ctest --preset "$preset" -j "$jobs"
