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

namespace {

std::atomic<std::size_t> g_allocations{0};

void* Allocate(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(align);
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}

std::size_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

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
