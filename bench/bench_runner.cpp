// One frame of the runner's level: a scene of about 300 objects and 60 trigger
// volumes with the runner walking between them. Reports the time per frame and the
// heap allocations per frame (the global operator new is replaced, as in the tween
// benchmark). The frames measured are walking frames away from every volume.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "engine/Engine.h"
#include "engine/scene/World.h"
#include "tests/runner/RunnerLevel.h"
#include "bench/CountingAllocator.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_RunnerFrame(benchmark::State& state) {
  engine::Engine engine{{.dataFolder = std::filesystem::temp_directory_path(), .seed = 1, .logToStderr = false}};
  // About 300 objects and 60 trigger volumes in all; the runner walks a long, empty
  // stretch beyond the finish's z so that no volume is touched while measuring.
  runner_testing::RunnerLevelOptions options;
  options.trackLength = 100000;
  options.moveSpeed = 8;
  options.runnerStartZ = 200;
  options.sceneryObjects = 200;
  options.sceneryTriggers = static_cast<int>(state.range(0));
  options.sceneryStartZ = 220;
  options.scenerySpacing = 8;  // the runner passes them all in about 2700 frames
  runner_testing::RunnerLevel level = runner_testing::BuildRunnerLevel(engine, options);
  std::size_t objects = 0;
  for (const auto& scene : engine.world().openScenes()) objects += scene->objects().size();
  engine.RunFrames(1, kFrame);  // first frames: the runner hears the start signal
  level.controller->TappedToStart();
  engine.RunFrames(120, kFrame);  // warm: first frames, pools, buffers
  const std::size_t before = Allocations();
  std::size_t frames = 0;
  for (auto _ : state) {
    engine.Step(kFrame);
    ++frames;
  }
  const std::size_t allocations = Allocations() - before;
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["triggers"] = static_cast<double>(level.triggerCount);
  state.counters["allocs/frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
  state.counters["z"] = level.player->transform().position().z;
}
// The argument is the number of extra trigger volumes: 42 gives the level's 60 in
// all; 0 leaves the level's own 15, to show what trigger detection costs.
BENCHMARK(BM_RunnerFrame)->Arg(42)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
