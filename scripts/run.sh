#!/usr/bin/env bash
# Sets up the machine, builds Glimmerpad and starts it as the store's primary device.
# Without a display, run it as: QT_QPA_PLATFORM=offscreen scripts/run.sh
# scripts/run.sh --demo opens a new store as the demonstration store (see README.md).
# Builds the run preset (the program alone, optimised, in build/run) with GLIMMERPAD_JOBS jobs
# (default: every core).
#
# The store's cloud: unless GLIMMERPAD_CLOUD_URL names another address, the stand-in cloud
# (glimmerpad-cloud) plays it on http://127.0.0.1:8787: one already answering there is used, else it
# is started here and stopped with the program. GLIMMERPAD_CLOUD_URL set and empty: no cloud.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${GLIMMERPAD_JOBS:-$(nproc)}
bash scripts/setup.sh
cmake --preset run
cmake --build --preset run -j "$jobs"
# --demo: a new store (no staff, onboarding not finished) becomes the demonstration store; without a
# first_run.json the program makes the staff PINs and prints them once.
args=()
demo=()
for arg in "$@"; do
  if [ "$arg" = "--demo" ]; then export GLIMMERPAD_DEMO_STORE=1; demo=(--demo); else args+=("$arg"); fi
done

standin_url=http://127.0.0.1:8787
standin_pid=
stop_standin() {
  if [ -n "$standin_pid" ]; then
    kill -TERM "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
    standin_pid=
  fi
}
answers() { curl -fsS -o /dev/null --max-time 2 "$standin_url/standin" 2>/dev/null; }

if [ "${GLIMMERPAD_CLOUD_URL+set}" = set ] && [ -z "$GLIMMERPAD_CLOUD_URL" ]; then
  echo "Cloud: none (GLIMMERPAD_CLOUD_URL is empty)"
elif [ -n "${GLIMMERPAD_CLOUD_URL:-}" ] && [ "${GLIMMERPAD_CLOUD_URL%/}" != "$standin_url" ]; then
  echo "Cloud: $GLIMMERPAD_CLOUD_URL (from GLIMMERPAD_CLOUD_URL)"
else
  if answers; then
    echo "Cloud: the stand-in cloud already answering at $standin_url"
  else
    ./build/run/src/glimmerpad-cloud --port 8787 "${demo[@]}" &
    standin_pid=$!
    trap stop_standin EXIT
    for _ in $(seq 1 50); do
      answers && break
      if ! kill -0 "$standin_pid" 2>/dev/null; then
        echo "The stand-in cloud did not start; the program starts without a cloud" >&2
        standin_pid=
        break
      fi
      sleep 0.1
    done
    [ -n "$standin_pid" ] && echo "Cloud: the stand-in cloud started at $standin_url (stopped with the program)"
  fi
  [ -n "$standin_pid" ] || answers && export GLIMMERPAD_CLOUD_URL=$standin_url
fi

status=0
./build/run/src/glimmerpad "${args[@]}" || status=$?
stop_standin
exit "$status"
