// The physics phase of a level-sized scene: about 300 objects with colliders, 60
// trigger volumes along the track and a runner walking through them, with a kinematic
// rigid body; time per frame and heap allocations per frame once warm.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "bench/CountingAllocator.h"

namespace {

using engine::Vec3;

// The engine member is built before the constructor body runs, so the body can fill its world at
// once.
struct Level {
  engine::Engine engine{{.dataFolder = {}, .seed = 1, .logToStderr = false}};
  engine::Object* runner = nullptr;

  Level() {
    engine::World& world = engine.world();
    // Scenery: solid boxes and spheres beside a 600 unit track.
    for (int i = 0; i < 240; ++i) {
      engine::Object& o = world.CreateObject("prop");
      // Even props stand at x = -6 and odd ones at x = 6, with z running from 0 to 597.5.
      o.transform().SetPosition({(i % 2 ? 6.0f : -6.0f), 0, static_cast<float>(i) * 2.5f});
      // Every third prop is a sphere, which makes 160 boxes and 80 spheres.
      if (i % 3) {
        o.AddComponent<engine::BoxCollider>().size = {2, 2, 2};
      } else {
        o.AddComponent<engine::SphereCollider>().radius = 1;
      }
    }
    // Trigger volumes on the track.
    for (int i = 0; i < 60; ++i) {
      engine::Object& o = world.CreateObject("volume");
      // x cycles through -2, 0 and 2 while z goes from 5 to 595. The runner keeps to x = 0, in
      // line with volumes 1, 4, 7 and so on.
      o.transform().SetPosition({(i % 3 - 1) * 2.0f, 0.5f, 5.0f + static_cast<float>(i) * 10});
      auto& box = o.AddComponent<engine::BoxCollider>();
      box.isTrigger = true;
      box.size = {1.5f, 2, 1};
    }
    engine::Object& chair = world.CreateObject("chair");
    chair.transform().SetPosition({0, 100, 600});
    chair.AddComponent<engine::BoxCollider>();
    // Kinematic while the runner walks, as the finish chair is until the last ending.
    chair.AddComponent<engine::Rigidbody>().isKinematic = true;
    runner = &world.CreateObject("runner");
    runner->AddComponent<engine::SphereCollider>().radius = 0.5f;
    engine.RunFrames(2, 1.0f / 60);
  }
};

void BM_PhysicsFrame(benchmark::State& state) {
  Level level;
  float z = 0;
  // Warm the pair lists along the whole way first.
  for (int i = 0; i < 700; ++i) {
    level.runner->transform().SetPosition({0, 0.5f, z});
    level.engine.Step(1.0f / 60);
    z = z > 600 ? 0 : z + 1;
  }
  const std::size_t before = Allocations();
  std::int64_t frames = 0;
  for (auto _ : state) {
    level.runner->transform().SetPosition({0, 0.5f, z});
    level.engine.physics().Step(1.0f / 60);
    z = z > 600 ? 0 : z + 0.1f;
    ++frames;
  }
  state.counters["allocs/frame"] = static_cast<double>(Allocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_PhysicsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
