// The level design rules on a shipped level: building it and checking it, as
// `validate` and a level generator do, and the check alone on a level already built.
#include <benchmark/benchmark.h>

#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/validate/LevelRules.h"
#include "engine/Engine.h"
#include "engine/content/AssetStreaming.h"
#include "engine/content/ContentFolder.h"
#include "engine/content/FolderContentSource.h"
#include "engine/content/SceneFile.h"
#include "engine/scene/World.h"

namespace {

const std::filesystem::path kShipped = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

// The shipped files, read once: a generator keeps its templates the same way.
class KeptFiles : public engine::FolderContentSource {
 public:
  KeptFiles() : FolderContentSource(engine::ContentFolder(kShipped)) {}
};

void BM_BuildAndCheckLevel(benchmark::State& state) {
  engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  engine::AssetStreaming::Current().SetContentFolder(kShipped);
  KeptFiles files;
  for (auto _ : state) benchmark::DoNotOptimize(ledgerdash::CheckLevelRules(files, "Scenes/Level8"));
}
BENCHMARK(BM_BuildAndCheckLevel)->Unit(benchmark::kMillisecond);

void BM_CheckBuiltLevel(benchmark::State& state) {
  engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  engine::AssetStreaming::Current().SetContentFolder(kShipped);
  KeptFiles files;
  engine::SceneBuild build(engine.world(), "Scenes/Level8", files);
  build.Run(INT_MAX);
  const std::unique_ptr<engine::Scene> scene = build.TakeScene();
  for (auto _ : state) benchmark::DoNotOptimize(ledgerdash::CheckLevelRules(*scene, "Scenes/Level8.json"));
}
BENCHMARK(BM_CheckBuiltLevel)->Unit(benchmark::kMillisecond);

}  // namespace
