#!/usr/bin/env bash
# Sets up the machine, builds Glimmerpad and starts it as the store's primary device.
# Without a display, run it as: QT_QPA_PLATFORM=offscreen scripts/run.sh
# scripts/run.sh --demo opens a new store as the demonstration store (see README.md).
# Builds the run preset (the program alone, optimised, in build/run) with GLIMMERPAD_JOBS jobs (default:
# every core, fewer where the available memory would not hold them; see scripts/jobs.sh).
#
# The store's cloud: unless GLIMMERPAD_CLOUD_URL names another address, the stand-in cloud
# (glimmerpad-cloud) plays it on http://127.0.0.1:8787: one already answering there is used, else it
# is started here and stopped with the program. GLIMMERPAD_CLOUD_URL set and empty: no cloud. The
# program then opens the stand-in's report dashboard (https://127.0.0.1:8788) for the cloud reports.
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
# Where the stand-in keeps its state when no --data-dir is given (as the program works it out).
standin_state_dir() {
  if [ -n "${GLIMMERPAD_DATA_DIR:-}" ]; then
    echo "$(dirname "$(realpath -m "$GLIMMERPAD_DATA_DIR")")/Glimmerpad-cloud"
  elif [ -n "${XDG_DATA_HOME:-}" ]; then
    echo "$XDG_DATA_HOME/Glimmerpad-cloud"
  else
    echo "${HOME:-.}/.local/share/Glimmerpad-cloud"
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
  if [ -n "$standin_pid" ] || answers; then
    export GLIMMERPAD_CLOUD_URL=$standin_url
    # Its report dashboard (TLS on 127.0.0.1:8788), trusted by the certificate it keeps in its state.
    cert="$(standin_state_dir)/dashboard-cert.pem"
    for _ in $(seq 1 30); do [ -f "$cert" ] && break; sleep 0.1; done
    if [ -z "${GLIMMERPAD_CLOUD_DASHBOARD:-}" ] && [ -f "$cert" ]; then
      export GLIMMERPAD_CLOUD_DASHBOARD=https://127.0.0.1:8788
      export GLIMMERPAD_CLOUD_DASHBOARD_CERT="$cert"
    fi
  fi
fi

# The web engine of the cloud reports refuses to start its sandbox for root; run as root (a container,
# a till set up so), the program's web view runs without it. Any other user keeps the sandbox.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# The program is a process of its own, not this one replaced, so that the time the system gives for
# its start (its start-up line) is its own and not this script's with the set-up and build. It runs in
# the background while this script waits, so that a stop asked of this script (SIGTERM, SIGHUP) is
# passed on to it and the stand-in stops after it; Ctrl+C reaches it directly (one process group).
# The script ends with the program's status.
./build/run/src/glimmerpad ${args[@]+"${args[@]}"} <&0 &
program=$!
trap 'kill -TERM "$program" 2>/dev/null || true' TERM HUP
trap '' INT
status=0
while true; do
  wait "$program" && status=0 || status=$?
  kill -0 "$program" 2>/dev/null || break
done
stop_standin
exit "$status"
