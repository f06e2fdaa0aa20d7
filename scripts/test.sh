#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, then a short benchmark pass.
#   scripts/test.sh                    debug build
#   LEDGER_PRESET=ci scripts/test.sh   sanitizers, warnings as errors (what CI runs)
#   LEDGER_JOBS=2 scripts/test.sh      at most 2 compile jobs, and 2 tests at a time
# It prints a line per step and a summary per test program, ending with ctest's own
# closing line; all that the steps print goes to build/<preset>/test.log. A step that
# fails shows the end of its output and stops the script.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
preset="${LEDGER_PRESET:-debug}"
jobs=$(ledger_jobs)
build="build/$preset"
mkdir -p "$build"
log="$build/test.log"
: >"$log"
echo "test.sh: the $preset build with $jobs jobs; the full log is $log"

# step NAME COMMAND...: runs COMMAND with its output in the log, and says how it went.
# Where this step's output starts in the log: $step_start (a line number).
step_start=0
step() {
  local name="$1" started=$SECONDS status=0
  shift
  printf '%-24s' "$name"
  echo "=== $name: $*" >>"$log"
  step_start=$(($(wc -l <"$log") + 1))
  "$@" >>"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "ok    $((SECONDS - started)) s"
    return 0
  fi
  echo "FAILED (exit code $status) after $((SECONDS - started)) s"
  return "$status"
}
step_output() { tail -n "+$step_start" "$log"; }
# Shows the failed step's output from ninja's first FAILED line on, or its end.
fail() {
  local status=$1
  if step_output | grep -q '^FAILED: '; then
    step_output | sed -n '/^FAILED: /,$p' | head -n 60
  else
    step_output | tail -n 40
  fi
  echo "test.sh: stopped; the full log is $log"
  exit "$status"
}

status=0
step setup scripts/setup.sh || fail $?
# Includes between folders go down the layers only (scripts/include-rules.txt).
step "include rules" python3 scripts/check-includes.py || fail $?
# Files already laid out as .clang-format says stay that way.
step layout scripts/check-format.sh || fail $?
# The store's SQL of docs/analytics.md is checked on DuckDB, from the npm registry
# (tests/duckdb/, pinned by its package-lock.json); without npm that test is skipped.
if [ -d tests/duckdb/node_modules/@duckdb/node-api ]; then
  :
elif command -v npm >/dev/null; then
  step "DuckDB from npm" bash -c 'cd tests/duckdb && npm ci --no-audit --no-fund --loglevel=error' ||
    echo "test.sh: DuckDB could not be installed from the npm registry: the store's SQL test is skipped"
else
  echo "test.sh: no npm here: the store's SQL test on DuckDB is skipped"
fi
step configure cmake --preset "$preset" || fail $?
step build cmake --build --preset "$preset" -j "$jobs" || status=$?
# A warning is worth a look even where it does not stop the build.
warnings=$(step_output | grep -E ": warning: " | sort -u || true)
if [ -n "$warnings" ]; then
  echo "build: $(echo "$warnings" | wc -l) compiler warnings:"
  echo "$warnings" | head -n 20
fi
[ "$status" -eq 0 ] || fail "$status"

results="$PWD/$build/test-results.xml"
rm -f "$results"
step tests ctest --preset "$preset" -j "$jobs" --output-junit "$results" || status=$?
ctest --preset "$preset" --show-only=json-v1 >"$build/test-list.json" 2>>"$log" || true
summary_of() { python3 scripts/test-summary.py "$results" "$build/test-list.json" "$@" 2>&1 || true; }
closing=$(step_output | grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' | tail -n 1 || true)
if [ "$status" -ne 0 ]; then
  # The end of the first failed tests' output too: on CI the log may be all there is.
  summary_of --failed-output 30
  [ -n "$closing" ] || step_output | tail -n 40
  echo "test.sh: stopped; each failed test's whole output is in $log"
  [ -z "$closing" ] || echo "$closing"
  exit "$status"
fi
summary=$(summary_of)

# The shipped content: every file reads and builds, and every level can reach all
# four endings with the named autopilots.
step "content: validate" "$build/app/ledgerdash" validate || fail $?
step "content: balance" "$build/app/ledgerdash" balance || fail $?

# Benchmarks are measured, not asserted: a short pass shows they still run.
# Those that draw need a display: without one they run under a virtual display.
benchmarks() {
  local display=() b
  [ -n "${DISPLAY:-}" ] || display=(xvfb-run -a)
  for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "--- $b"
    case "$b" in
      # The GL driver's one-time allocations are not the game's: no leak report here.
      */bench_render) ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "${display[@]}" "$b" --benchmark_min_time=0.01 || return ;;
      # The whole-balance benchmark replays what `ledgerdash balance` just did; the
      # million-event report is a figure to take by hand.
      # Generating a level is shown with one seed of the ten.
      *) "$b" --benchmark_min_time=0.01 --benchmark_filter='-BM_Balance|BM_ReportMillion|BM_GenerateAndProve/([2-9]|10)$' || return ;;
    esac
  done
}
step benchmarks benchmarks || fail $?

echo
echo "$summary"
echo "$closing"
