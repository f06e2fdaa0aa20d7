#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, then a short benchmark pass.
#   scripts/test.sh            debug build
#   LEDGER_PRESET=ci scripts/test.sh   sanitizers, warnings as errors (what CI runs)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${LEDGER_PRESET:-debug}"

scripts/setup.sh
# Includes between folders go down the layers only (scripts/include-rules.txt).
python3 scripts/check-includes.py
# Files already laid out as .clang-format says stay that way.
scripts/check-format.sh
# The store's SQL of docs/analytics.md is checked on DuckDB, from the npm registry
# (tests/duckdb/, pinned by its package-lock.json); without npm that test is skipped.
if [ -d tests/duckdb/node_modules/@duckdb/node-api ]; then
  :
elif command -v npm >/dev/null; then
  (cd tests/duckdb && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "test.sh: DuckDB could not be installed from the npm registry: the store's SQL test is skipped"
else
  echo "test.sh: no npm here: the store's SQL test on DuckDB is skipped"
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"

# The shipped content: every file reads and builds, and every level can reach all
# four endings with the named autopilots.
build/"$preset"/app/ledgerdash validate
build/"$preset"/app/ledgerdash balance

# Benchmarks are measured, not asserted: a short pass shows they still run.
# Those that draw need a display: without one they run under a virtual display.
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a)
for b in build/"$preset"/bench/bench_*; do
  [ -x "$b" ] || continue
  case "$b" in
    # The GL driver's one-time allocations are not the game's: no leak report here.
    */bench_render) ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "${display[@]}" "$b" --benchmark_min_time=0.01 >/dev/null ;;
    # The whole-balance benchmark replays what `ledgerdash balance` just did; the
    # million-event report is a figure to take by hand.
    *) "$b" --benchmark_min_time=0.01 --benchmark_filter='-BM_Balance|BM_ReportMillion' >/dev/null ;;
  esac
done
