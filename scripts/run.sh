#!/usr/bin/env bash
# Sets up the machine, builds Glimmerpad and starts it as the store's primary device.
# Without a display, run it as: QT_QPA_PLATFORM=offscreen scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset dev
cmake --build --preset dev -j "$(nproc)" --target glimmerpad
exec ./build/dev/src/glimmerpad "$@"
