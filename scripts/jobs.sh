# Sourced by run.sh and test.sh: how many jobs the build (and the test run) may start.
# GLIMMERPAD_JOBS=n sets it; otherwise the smaller of the cores and the memory available now divided
# by what one compile of the heaviest sources needs, so that a machine with many cores and little
# free memory (or another build beside ours) does not run out of memory halfway through the build.

# Peak memory of one compile job, in kB (about 1.8 GB).
glimmerpad_job_memory_kb=1887437

# glimmerpad_jobs_for <cores> <available memory in kB, empty if unknown>: the rule itself.
glimmerpad_jobs_for() {
  local cores=$1 mem_kb=$2 jobs
  jobs=$cores
  if [ -n "$mem_kb" ]; then
    local by_memory=$((mem_kb / glimmerpad_job_memory_kb))
    if [ "$by_memory" -lt "$jobs" ]; then jobs=$by_memory; fi
  fi
  if [ "$jobs" -lt 1 ]; then jobs=1; fi
  echo "$jobs"
}

# glimmerpad_jobs: GLIMMERPAD_JOBS if set, else the rule over this machine's cores and memory.
glimmerpad_jobs() {
  if [ -n "${GLIMMERPAD_JOBS:-}" ]; then
    if ! [[ "$GLIMMERPAD_JOBS" =~ ^[1-9][0-9]*$ ]]; then
      echo "GLIMMERPAD_JOBS must be a whole number of jobs, 1 or more (it is \"$GLIMMERPAD_JOBS\")" >&2
      return 2
    fi
    echo "$GLIMMERPAD_JOBS"
    return 0
  fi
  local mem_kb=""
  if [ -r /proc/meminfo ]; then
    mem_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
  fi
  glimmerpad_jobs_for "$(nproc)" "$mem_kb"
}
