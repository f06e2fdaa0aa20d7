// Frame render time of a shipped level, of the demo scene and of its runner alone at 720x1280 on this
// machine's OpenGL (llvmpipe under a virtual display in CI). Run under xvfb-run where
// there is no display; without one the benchmark reports that it was skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/demo/DemoScene.h"
#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "core/DataHelper.h"
#include "engine/ui/Picture.h"
#include "engine/Engine.h"
#include "engine/scene/World.h"
#include "render/Gl.h"
#include "render/Renderer.h"

namespace {

struct Context {
  GLFWwindow* window = nullptr;
  Context() {
    if (!glfwInit()) return;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(64, 64, "bench", nullptr, nullptr);
    if (window) glfwMakeContextCurrent(window);
  }
  ~Context() {
    if (window) glfwDestroyWindow(window);
    glfwTerminate();
  }
};

// One context for the whole run.
Context& SharedContext() {
  static Context context;
  return context;
}

// The demo's track, a runner and the camera behind it: the character's meshes alone.
void OpenDemoRunner(engine::World& world) {
  auto owned = world.NewScene("Runner");
  const ledgerdash::DemoTrack track = ledgerdash::AddDemoTrack(*owned);
  const engine::TrackSample at = track.At(8);
  ledgerdash::AddDemoRunner(*owned, at.position, at.rotation, 1.0f);
  ledgerdash::AddDemoCamera(*owned, track.At(5));
  world.OpenScene(std::move(owned));
}

void OpenWholeDemo(engine::World& world) { ledgerdash::OpenDemoScene(world); }

void RenderFrame(benchmark::State& state, int samples, void (*open)(engine::World&) = OpenWholeDemo) {
  Context& context = SharedContext();
  if (!context.window) {
    state.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  engine.screen() = {720, 1280};
  open(engine.world());
  engine.RunFrames(30, 1.0f / 60.0f);
  std::string error;
  auto renderer = render::Renderer::Create(LEDGER_SOURCE_DIR "/content", error);
  auto target = render::OffscreenTarget::Create(720, 1280, samples, error);
  if (!renderer || !target) {
    state.SkipWithError(error.c_str());
    return;
  }
  target->Bind();
  // The first frame builds the track's ribbon and the font's texture.
  render::FrameStats stats = renderer->Draw(engine.world(), 720, 1280);
  glFinish();
  for (auto _ : state) {
    stats = renderer->Draw(engine.world(), 720, 1280);
    glFinish();  // the frame is done, not just queued
  }
  state.counters["meshes"] = stats.meshes;
  state.counters["drawCalls"] = stats.drawCalls;
  engine.world().Shutdown();
}

// A shipped level played `at` seconds into its run at a screen of width x height; with
// `collect` the end screen's collect is tapped there and the burst is a moment in flight.
void RenderLevelFrame(benchmark::State& state, int width, int height, double at, bool collect) {
  Context& context = SharedContext();
  if (!context.window) {
    state.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  char folder[] = "/tmp/ledgerdash-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string error;
  {
    ledgerdash::GameSession session({.contentFolder = LEDGER_SOURCE_DIR "/content", .dataFolder = folder});
    session.engine().screen() = {width, height};
    engine::ui::Picture::SetKeepPixels(true);
    if (!session.Boot(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    Larkspan::DataHelper::SetLevelNo(3);
    session.RunUntilLevelLoaded(60 * 60);
    auto steering = ledgerdash::MakeAutopilot("seek-money");
    ledgerdash::LevelRunner runner(session);
    if (!steering || !runner.PlayUntil(1, *steering, at, error) ||
        (collect && !runner.Tap("CollectButtonTapped", error))) {
      state.SkipWithError(error.c_str());
      return;
    }
    if (collect) session.RunUntil([] { return false; }, 20);
    auto renderer = render::Renderer::Create(LEDGER_SOURCE_DIR "/content", error);
    auto target = render::OffscreenTarget::Create(width, height, 1, error);
    if (!renderer || !target) {
      state.SkipWithError(error.c_str());
      return;
    }
    target->Bind();
    render::FrameStats stats = renderer->Draw(session.engine().world(), width, height);
    glFinish();
    for (auto _ : state) {
      stats = renderer->Draw(session.engine().world(), width, height);
      glFinish();
    }
    state.counters["uiItems"] = stats.uiItems;
    state.counters["drawCalls"] = stats.drawCalls;
  }
  std::filesystem::remove_all(folder);
}

// A shipped level played 4 s into its run, its HUD up.
void BM_RenderLevelFrame720x1280(benchmark::State& state) { RenderLevelFrame(state, 720, 1280, 4.0, false); }
// The HUD-heavy frame of a 19.5:9 phone: the end screen over the dimmed level, the
// collect burst in flight, confetti falling.
void BM_RenderEndScreenFrame1170x2532(benchmark::State& state) { RenderLevelFrame(state, 1170, 2532, 40.0, true); }

void BM_RenderDemoFrame720x1280(benchmark::State& state) { RenderFrame(state, 1); }
void BM_RenderDemoFrame720x1280Msaa4(benchmark::State& state) { RenderFrame(state, 4); }
void BM_RenderDemoRunner720x1280(benchmark::State& state) { RenderFrame(state, 1, OpenDemoRunner); }

}  // namespace

BENCHMARK(BM_RenderLevelFrame720x1280)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderEndScreenFrame1170x2532)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderDemoFrame720x1280)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderDemoFrame720x1280Msaa4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderDemoRunner720x1280)->Unit(benchmark::kMillisecond)->UseRealTime();
