// Building scenes from content files: at once (the platform's first scene) and
// streamed over frames (the loader's path), for scenes of placed templates with
// colliders and references.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Engine.h"
#include "engine/scene/World.h"
#include "engine/content/AssetStreaming.h"

namespace {

namespace fs = std::filesystem;

// A content folder with "Scenes/Bench": `count` placed gates, each a trigger box
// with a flag child, and a timeline that refers to the previous gate.
fs::path WriteContent(int count) {
  std::string pattern = (fs::temp_directory_path() / "ledger-bench-XXXXXX").string();
  const fs::path root = fs::path(::mkdtemp(pattern.data())) / "content";
  fs::create_directories(root / "Scenes");
  fs::create_directories(root / "Templates");
  std::ofstream(root / "Templates" / "Gate.json") << R"({"kind": "template", "root": {"name": "Gate",
      "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 2, 1]}}],
      "children": [{"name": "Flag", "id": "flag", "position": [0, 2, 0]}]}})";
  std::string objects;
  for (int i = 0; i < count; ++i) {
    if (i) objects += ",\n";
    objects += R"({"template": "Templates/Gate", "id": "g)" + std::to_string(i) + R"(", "position": [0, 0, )" +
               std::to_string(i * 5) + "]";
    if (i) {
      objects +=
          R"(, "components": [{"type": "Timeline", "fields": {"duration": 1, "method": "Open", "receiver": null}}])";
    }
    objects += "}";
  }
  std::ofstream(root / "Scenes" / "Bench.json") << R"({"kind": "scene", "objects": [)" << objects << "]}";
  return root;
}

void BM_BuildSceneNow(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path root = WriteContent(count);
  engine::Engine engine({.dataFolder = root.parent_path(), .seed = 1, .logToStderr = false});
  engine::AssetStreaming::Current().SetContentFolder(root);
  for (auto _ : state) {
    auto scene = engine::AssetStreaming::Current().BuildSceneNow("Scenes/Bench");
    benchmark::DoNotOptimize(scene.get());
  }
  state.SetItemsProcessed(state.iterations() * count * 2);  // objects
  fs::remove_all(root.parent_path());
}
BENCHMARK(BM_BuildSceneNow)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// "Scenes/Nested": `count` objects in chains `depth` deep, each with a trigger box,
// so that every object's path is as long as the chain above it.
fs::path WriteNestedContent(int count, int depth) {
  std::string pattern = (fs::temp_directory_path() / "ledger-bench-XXXXXX").string();
  const fs::path root = fs::path(::mkdtemp(pattern.data())) / "content";
  fs::create_directories(root / "Scenes");
  std::string objects;
  for (int made = 0; made < count;) {
    if (made) objects += ",\n";
    const int length = std::min(depth, count - made);
    for (int level = 0; level < length; ++level) {
      if (level) objects += R"(, "children": [)";
      objects += R"({"name": "Node)" + std::to_string(made + level) +
                 R"(", "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}])";
    }
    for (int level = 0; level < length; ++level) objects += level + 1 < length ? "}]" : "}";
    made += length;
  }
  std::ofstream(root / "Scenes" / "Nested.json") << R"({"kind": "scene", "objects": [)" << objects << "]}";
  return root;
}

// Building time per object stays flat as the nesting deepens: paths of objects are
// not rebuilt for every use.
void BM_BuildNestedScene(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int depth = static_cast<int>(state.range(1));
  const fs::path root = WriteNestedContent(count, depth);
  engine::Engine engine({.dataFolder = root.parent_path(), .seed = 1, .logToStderr = false});
  engine::AssetStreaming::Current().SetContentFolder(root);
  for (auto _ : state) {
    auto scene = engine::AssetStreaming::Current().BuildSceneNow("Scenes/Nested");
    benchmark::DoNotOptimize(scene.get());
  }
  state.SetItemsProcessed(state.iterations() * count);
  fs::remove_all(root.parent_path());
}
BENCHMARK(BM_BuildNestedScene)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 100})
    ->Args({10000, 100})
    ->Unit(benchmark::kMillisecond);

// Streams the scene until it is ready, held; the frames it took are a counter.
void BM_StreamScene(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path root = WriteContent(count);
  engine::Engine engine({.dataFolder = root.parent_path(), .seed = 1, .logToStderr = false});
  engine::AssetStreaming::Current().SetContentFolder(root);
  int frames = 0;
  for (auto _ : state) {
    auto handle = engine::AssetStreaming::Current().LoadScene("Scenes/Bench", engine::SceneMode::Single, false);
    frames = 0;
    while (!handle.isDone()) {
      engine.Step(1.0f / 60.0f);
      ++frames;
    }
    benchmark::DoNotOptimize(handle.percentComplete());
  }
  state.counters["frames"] = frames;
  state.SetItemsProcessed(state.iterations() * count * 2);
  fs::remove_all(root.parent_path());
}
BENCHMARK(BM_StreamScene)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
