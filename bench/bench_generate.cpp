// Time to generate and prove one level: draw, place, play it with every autopilot,
// move its start money and play it again when needed, and draw again when refused.
// One benchmark per seed (10 seeds), at the middle difficulty; the median of the ten is
// the figure.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/generate/LevelGenerator.h"
#include "app/generate/LevelProver.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

void BM_GenerateAndProve(benchmark::State& state) {
  ledgerdash::LevelProver prover(kContent);
  if (!prover.ready()) {
    state.SkipWithError(prover.error().c_str());
    return;
  }
  ledgerdash::LevelGenerator generator(prover);
  const auto seed = static_cast<std::uint64_t>(state.range(0));
  std::uint32_t candidates = 0;
  for (auto _ : state) {
    std::string error;
    const auto level = generator.Generate(seed, 0.5, error);
    if (!level) {
      state.SkipWithError(error.c_str());
      return;
    }
    candidates += generator.attempts();
    benchmark::DoNotOptimize(level->text.data());
  }
  state.counters["candidates"] = benchmark::Counter(candidates, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GenerateAndProve)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

}  // namespace
