# shellcheck shell=bash
# Sourced by the scripts that build. `ledger_jobs [DEFAULT]` prints how many compile
# jobs (and tests side by side) to run: LEDGER_JOBS when set, for a machine shared
# with others; otherwise DEFAULT, or every core. A value that is not a whole number
# from 1 up stops the script with exit code 2.
ledger_jobs() {
  local jobs="${LEDGER_JOBS:-${1:-$(nproc)}}"
  if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "$(basename "$0"): LEDGER_JOBS must be a whole number from 1 up, not \"$jobs\"" >&2
    exit 2
  fi
  echo "$jobs"
}
