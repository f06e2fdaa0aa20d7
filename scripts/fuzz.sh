#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`, clang) and runs them side by side,
# each for a fixed time, from its seed corpus and with its dictionary in fuzz/.
#   scripts/fuzz.sh                       every target, 20 s each
#   scripts/fuzz.sh save_file             one target
#   LEDGER_FUZZ_SECONDS=600 scripts/fuzz.sh
#   LEDGER_FUZZ_RUNS=10000000 scripts/fuzz.sh    a number of inputs instead of a time
# New inputs collect in build/fuzz/corpus/<target>/. A crash leaves its input in
# build/fuzz/artifacts/<target>/ and fails the script: make it a test case.
# Without clang and its fuzzer runtime the script says so and succeeds.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(ledger_jobs 6)

probe_dir="$(mktemp -d)"
trap 'rm -rf "$probe_dir"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe_dir/probe.cpp"
if ! command -v clang++ >/dev/null 2>&1 ||
   ! clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" >/dev/null 2>&1; then
  echo "fuzz: clang++ with libFuzzer is not installed (scripts/setup.sh installs it); skipped"
  exit 0
fi

seconds="${LEDGER_FUZZ_SECONDS:-20}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# Only the fuzz targets and what they link: the game's front-ends are not needed here.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

limit=(-max_total_time="$seconds")
[ -n "${LEDGER_FUZZ_RUNS:-}" ] && limit=(-runs="$LEDGER_FUZZ_RUNS")

pids=()
for target in "${targets[@]}"; do
  work="build/fuzz/corpus/$target"
  artifacts="build/fuzz/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  build/fuzz/fuzz/fuzz_"$target" "${limit[@]}" -timeout=10 -print_final_stats=1 \
    -dict="fuzz/$target.dict" -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$target" \
    >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  log="build/fuzz/$target.log"
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(grep -o 'exec/s: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    echo "fuzz $target: ${runs:-?} inputs, ${rate:-?} per second, no crash"
  else
    echo "fuzz $target: FAILED; see $log and build/fuzz/artifacts/$target/"
    grep -E "^==[0-9]+==ERROR|^SUMMARY|runtime error|deadly signal" "$log" | head -5 || true
    status=1
  fi
done
exit "$status"
