// Headless play of the shipped content, as `ledgerdash sim` and `balance` play it:
// start-up, the splash, the level's load and its whole run with an autopilot. The
// counter "game_s_per_wall_ms" is how many seconds of game time one millisecond of
// wall time plays.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "engine/device/Storage.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

// In memory where the system allows, as `ledgerdash balance` keeps its scratch saves.
std::filesystem::path ScratchFolder() {
  const std::filesystem::path root =
      ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
  std::string pattern = (root / "ledger-bench-sim-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// Plays catalogue level `level` from a new save; returns the game seconds played.
double PlayCatalogueLevel(int level, const char* pilot) {
  const std::filesystem::path data = ScratchFolder();
  engine::WriteFileAtomically(data / "Player.json", R"({"gameData": {"level": )" + std::to_string(level) + "}}");
  double played = 0;
  {
    ledgerdash::GameSession session({.contentFolder = kContent, .dataFolder = data});
    std::string error;
    if (session.Boot(error) && session.RunUntilLevelLoaded(60 * 60)) {
      ledgerdash::LevelRunner runner(session);
      const auto steering = ledgerdash::MakeAutopilot(pilot);
      if (const auto outcome =
              runner.PlayLevel(1, *steering, ledgerdash::CollectChoice::None, error, ledgerdash::AfterLevel::Stop)) {
        played = session.engine().time().time();
      }
    }
  }
  std::filesystem::remove_all(data);
  return played;
}

// The first tutorial (short) and the last level (the longest).
void BM_SimLevel(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  double gameSeconds = 0;
  for (auto _ : state) gameSeconds += PlayCatalogueLevel(level, "seek-money");
  state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
  state.counters["game_s_per_wall_ms"] = benchmark::Counter(gameSeconds / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimLevel)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// What `balance` does: every catalogue level with every autopilot.
void BM_Balance(benchmark::State& state) {
  for (auto _ : state) {
    for (int level = 1; level <= 10; ++level) {
      for (const std::string_view pilot : ledgerdash::AutopilotNames()) {
        benchmark::DoNotOptimize(PlayCatalogueLevel(level, std::string(pilot).c_str()));
      }
    }
  }
}
BENCHMARK(BM_Balance)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
