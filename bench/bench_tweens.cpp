// The tweening library's cost: stepping many running tweens, and starting and
// killing them. Heap allocations are counted by replacing the global operator new
// and reported per frame or per start+kill.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "engine/Engine.h"
#include "engine/scene/World.h"
#include "engine/tween/Tweens.h"
#include "bench/CountingAllocator.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

struct Bench {
  Engine engine{{.dataFolder = std::filesystem::temp_directory_path(), .seed = 1, .logToStderr = false}};
  std::vector<Object*> objects;

  explicit Bench(int count, bool withParent = false) {
    engine.world().CreateScene("Bench");
    Transform* parent = nullptr;
    if (withParent) {
      Object& p = engine.world().CreateObject("parent");
      p.transform().SetLocalPosition({1, 2, 3});
      p.transform().SetLocalEulerAngles({0, 45, 0});
      parent = &p.transform();
    }
    objects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) objects.push_back(&engine.world().CreateObject("o", parent));
  }
  // One frame of tweens only: the clock, then the tween phase.
  void TweenFrame() {
    engine.time().BeginFrame(kFrame);
    engine.tweens().Update();
  }
};

// Endless tweens (yoyo unless told), so they all keep running for the whole measurement.
template <class Start>
void RunUpdate(benchmark::State& state, bool withParent, Start start, LoopType loops = LoopType::Yoyo) {
  const auto count = static_cast<int>(state.range(0));
  Bench bench(count, withParent);
  for (Object* o : bench.objects) start(*o).SetLoops(-1, loops);
  bench.TweenFrame();  // first frame: nothing moves yet, start values next
  bench.TweenFrame();
  const std::size_t before = Allocations();
  for (auto _ : state) bench.TweenFrame();
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = static_cast<double>(Allocations() - before) / frames;
  // Seconds per tween update, printed with an SI prefix ("21n" is 21 ns).
  state.counters["time_per_tween"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_UpdateLocalMoves(benchmark::State& state) {
  RunUpdate(state, false, [](Object& o) { return tween::MoveLocal(o.transform(), {1, 2, 3}, 1.5f); });
}
BENCHMARK(BM_UpdateLocalMoves)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_UpdateWorldMovesUnderAParent(benchmark::State& state) {
  RunUpdate(state, true, [](Object& o) { return tween::Move(o.transform(), {1, 2, 3}, 1.5f); });
}
BENCHMARK(BM_UpdateWorldMovesUnderAParent)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_UpdateRotations(benchmark::State& state) {
  RunUpdate(state, false, [](Object& o) {
    return tween::RotateLocal(o.transform(), {0, 270, 0}, 1.5f, RotateMode::Beyond360);
  });
}
BENCHMARK(BM_UpdateRotations)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Pickups spinning for ever: a full turn about an axis, loops adding on.
void BM_UpdateSpins(benchmark::State& state) {
  RunUpdate(
      state, false,
      [](Object& o) {
        return tween::RotateLocalBy(o.transform(), 360, {0, 1, 0}, 0.05f);
      },
      LoopType::Incremental);
}
BENCHMARK(BM_UpdateSpins)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_UpdateValueTweens(benchmark::State& state) {
  std::vector<float> values(static_cast<std::size_t>(state.range(0)));
  std::size_t next = 0;
  RunUpdate(state, false, [&](Object& o) {
    float* v = &values[next++];
    return tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.5f).SetLink(o);
  });
}
BENCHMARK(BM_UpdateValueTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A whole engine frame with 10,000 running position tweens and nothing else.
void BM_EngineFrameWithLocalMoves(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  Bench bench(count);
  for (Object* o : bench.objects) tween::MoveLocal(o->transform(), {1, 2, 3}, 1.5f).SetLoops(-1, LoopType::Yoyo);
  bench.engine.RunFrames(2, kFrame);
  const std::size_t before = Allocations();
  for (auto _ : state) bench.engine.Step(kFrame);
  state.counters["allocs/frame"] =
      static_cast<double>(Allocations() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EngineFrameWithLocalMoves)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Starting a tween with a kill callback and killing it, pools warm.
void BM_StartAndKill(benchmark::State& state) {
  Bench bench(1);
  Transform& t = bench.objects[0]->transform();
  int kills = 0;
  auto once = [&] { tween::MoveLocalX(t, 1, 0.5f).SetDelay(0.1f).OnKill([&kills] { ++kills; }).Kill(); };
  for (int i = 0; i < 4096; ++i) once();  // warm the pools and lists
  const std::size_t before = Allocations();
  for (auto _ : state) once();
  state.counters["allocs/start_kill"] =
      static_cast<double>(Allocations() - before) / static_cast<double>(state.iterations());
  benchmark::DoNotOptimize(kills);
}
BENCHMARK(BM_StartAndKill);

// Starting tweens that run to their end, a batch per frame, pools warm.
void BM_StartAndComplete(benchmark::State& state) {
  Bench bench(64);
  auto batch = [&] {
    for (Object* o : bench.objects)
      tween::Scale(o->transform(), 2, kFrame).OnComplete([o] { benchmark::DoNotOptimize(o); });
    bench.TweenFrame();
  };
  for (int i = 0; i < 64; ++i) batch();
  const std::size_t before = Allocations();
  for (auto _ : state) batch();
  state.counters["allocs/tween"] =
      static_cast<double>(Allocations() - before) /
      static_cast<double>(state.iterations() * static_cast<std::int64_t>(bench.objects.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench.objects.size()));
}
BENCHMARK(BM_StartAndComplete);

// A two-step sequence started and killed.
void BM_SequenceStartAndKill(benchmark::State& state) {
  Bench bench(1);
  Transform& t = bench.objects[0]->transform();
  auto once = [&] {
    tween::Sequence().Append(tween::Scale(t, 1, 0.6f)).Append(tween::Scale(t, 0, 0.4f).SetDelay(2)).Kill();
  };
  for (int i = 0; i < 4096; ++i) once();
  const std::size_t before = Allocations();
  for (auto _ : state) once();
  state.counters["allocs/start_kill"] =
      static_cast<double>(Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SequenceStartAndKill);

}  // namespace
