// Track queries on a level-sized track: the four queries the runner makes every
// frame, and building the tables once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/base/Random.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"

namespace {

using engine::Vec3;

// A winding track of `count` control points about 3 units apart (about 1 km for 300).
std::vector<engine::TrackPoint> WindingPoints(int count) {
  std::vector<engine::TrackPoint> points;
  for (int i = 0; i < count; ++i) {
    const auto t = static_cast<float>(i);
    points.push_back({Vec3(12 * std::sin(t * 0.05f), 2 * std::sin(t * 0.02f), t * 3.0f), Vec3(0, 1, 0)});
  }
  return points;
}

struct TrackBench {
  engine::Engine engine{{.dataFolder = {}, .seed = 1, .logToStderr = false}};
  engine::Track* track = nullptr;
  std::vector<Vec3> queries;

  explicit TrackBench(int count) {
    track = &engine.world().CreateObject("track").AddComponent<engine::Track>();
    track->SetPoints(WindingPoints(count));
    (void)track->length();  // builds the tables
    // Points where a runner and the objects beside it stand: near the track, a few
    // units to the side and above.
    engine::Random random(3);
    for (int i = 0; i < 1024; ++i) {
      const engine::TrackSample s = track->Evaluate(random.Range(0.0f, 1.0f));
      queries.push_back(s.position + s.right() * random.Range(-3.0f, 3.0f) + s.up() * random.Range(0.0f, 4.0f));
    }
  }
};

void BM_TrackProject(benchmark::State& state) {
  TrackBench bench(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.track->Project(bench.queries[i++ & 1023]));
  }
}
BENCHMARK(BM_TrackProject)->Arg(50)->Arg(300)->Arg(1000);

// Points far off the track: the box tree prunes less. Two of them in turn, since the
// track keeps the answer for the point asked last.
void BM_TrackProjectFarAway(benchmark::State& state) {
  TrackBench bench(static_cast<int>(state.range(0)));
  const Vec3 far[2] = {Vec3(200, 50, 400), Vec3(200, 50, 401)};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.track->Project(far[i++ & 1]));
  }
}
BENCHMARK(BM_TrackProjectFarAway)->Arg(300);

void BM_TrackTravel(benchmark::State& state) {
  TrackBench bench(static_cast<int>(state.range(0)));
  float distance = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.track->Travel(distance));
    distance = distance > 900 ? 0 : distance + 0.37f;
  }
}
BENCHMARK(BM_TrackTravel)->Arg(300);

void BM_TrackEvaluate(benchmark::State& state) {
  TrackBench bench(static_cast<int>(state.range(0)));
  float percent = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.track->Evaluate(percent));
    percent = percent > 1 ? 0 : percent + 0.000377f;
  }
}
BENCHMARK(BM_TrackEvaluate)->Arg(300)->Arg(1000);

void BM_TrackCalculateLength(benchmark::State& state) {
  TrackBench bench(static_cast<int>(state.range(0)));
  float percent = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.track->CalculateLength(percent));
    percent = percent > 1 ? 0 : percent + 0.000377f;
  }
}
BENCHMARK(BM_TrackCalculateLength)->Arg(300);

// One walking frame of the runner: travel, evaluate, project.
void BM_TrackRunnerFrame(benchmark::State& state) {
  TrackBench bench(static_cast<int>(state.range(0)));
  float distance = 0;
  for (auto _ : state) {
    const float percent = bench.track->Travel(distance);
    const engine::TrackSample n = bench.track->Evaluate(percent);
    benchmark::DoNotOptimize(bench.track->Project(n.position + n.right() * 1.5f));
    distance = distance > 900 ? 0 : distance + 0.1f;
  }
}
BENCHMARK(BM_TrackRunnerFrame)->Arg(300);

void BM_TrackBuild(benchmark::State& state) {
  TrackBench bench(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    bench.track->Rebuild();
    benchmark::DoNotOptimize(bench.track->length());
  }
}
BENCHMARK(BM_TrackBuild)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
