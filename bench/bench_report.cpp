// The level report over a collector's store: reading the JSON lines, then building
// the per-level table, for simulated players who play on until they stop.
//   bench_report --benchmark_filter=Million   the figure for a million events
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "app/analytics/LevelReport.h"

namespace {

// `count` store lines: players start levels in turn, fail some attempts, win others,
// and each stops after a random level.
std::string StoreLines(std::size_t count) {
  std::mt19937 random(11);
  std::string text;
  std::size_t made = 0;
  for (unsigned long long player = 0; made < count; ++player) {
    char id[40];
    std::snprintf(id, sizeof id, "%032llx", player);
    const int lastLevel = 1 + static_cast<int>(random() % 30);
    unsigned long long seq = 0;
    const auto add = [&](const char* event, int level, const std::string& length) {
      text += R"({"time":12.5,"event":")" + std::string(event) + R"(","params":{"Level":")" + std::to_string(level) +
              '"' + (length.empty() ? "" : R"(,"Length":")" + length + '"') + R"(},"player":")" + id +
              R"(","session":"0123456789abcdef0123456789abcdef","version":"0.1.0","platform":"web","seq":)" +
              std::to_string(seq++) +
              R"(,"batch":"fedcba9876543210fedcba9876543210","received":"2026-12-24T22:33:27.000Z"})" + "\n";
      ++made;
    };
    for (int level = 1; level <= lastLevel && made < count; ++level) {
      bool won = false;
      while (!won && made < count) {
        won = random() % 3 != 0;
        add("Level_start", level, "");
        add(won ? "Level_finished" : "Level_fail", level, "");
        add("Level_length", level, std::to_string(20 + random() % 40) + "." + std::to_string(random() % 10));
      }
    }
  }
  return text;
}

void BM_Report(benchmark::State& state) {
  const std::string text = StoreLines(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    ledgerdash::analytics::PlayLog log;
    ledgerdash::analytics::AddLines(log, text, "store");
    const auto report = ledgerdash::analytics::BuildReport(log);
    benchmark::DoNotOptimize(report.levels.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Report)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The figure asked for; slow under the sanitizers, so CI's short pass leaves it out.
void BM_ReportMillion(benchmark::State& state) { BM_Report(state); }
BENCHMARK(BM_ReportMillion)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
