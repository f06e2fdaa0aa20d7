#include "engine/Engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/camera/VirtualCamera.h"
#include "engine/device/KeyValueStore.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine(EngineConfig config) : config_(std::move(config)), previous_(g_current), random_(config_.seed) {
  g_current = this;
  realClock_ = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  log_.SetEchoToStderr(config_.logToStderr);
  log_.SetTraceHook([this](const LogEntry& e) {
    if (trace_.HasSinks()) trace_.Emit("log", {{"level", ToString(e.level)}, {"text", e.text}});
  });
  tasks_ = std::make_unique<Scheduler>(time_, log_);
  routines_ = std::make_unique<Scheduler>(time_, log_);
  tweens_ = std::make_unique<TweenManager>(time_, random_);
  world_ = std::make_unique<World>(*this, *this);
  physics_ = std::make_unique<Physics>(*world_);
  cameras_ = std::make_unique<CameraSystem>();
  // Last: a state may reach the context as it is made.
  states_.MakeAll();
}

Engine::~Engine() {
  // Behaviours may still reach run-wide state while they shut down, so the world
  // goes first, then the coroutines, then that state (newest first).
  world_->Shutdown();
  routines_->StopAll();
  routines_->Collect();
  tasks_->StopAll();
  tasks_->Collect();
  physics_.reset();
  world_.reset();
  cameras_.reset();  // after the world: virtual cameras leave it while they shut down
  states_.Clear();
  // Last, so that shutdown hooks can still kill tweens; what is left is dropped
  // without callbacks (their targets are gone).
  tweens_.reset();
  g_current = previous_;
}

Engine& Engine::Current() {
  if (!g_current) {
    std::fputs("No engine context is current\n", stderr);
    std::abort();
  }
  return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

RunContext& CurrentContext() { return Engine::Current(); }
bool HasCurrentContext() { return Engine::HasCurrent(); }

// The run-wide log, trace and random generator that engine/base/ declares: the
// current context's.
Log& CurrentLog() { return Engine::Current().log(); }
Trace& CurrentTrace() { return Engine::Current().trace(); }
Random& CurrentRandom() { return Engine::Current().random(); }

KeyValueStore& Engine::keyValueStore() {
  if (!keyValueStore_) keyValueStore_ = std::make_unique<KeyValueStore>(config_.dataFolder);
  return *keyValueStore_;
}

void Engine::SetTargetFrameRate(int fps) {
  targetFrameRate_ = fps;
  trace_.Emit("targetFrameRate", {{"fps", fps}});
}

void Engine::Post(std::function<void()> work) {
  const std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(work));
}

void Engine::RunPostedWork() {
  {
    const std::lock_guard lock(postedMutex_);
    if (posted_.empty()) return;
    running_.swap(posted_);
  }
  for (auto& work : running_) work();
  running_.clear();
}

void Engine::Step(float deltaSeconds) {
  time_.BeginFrame(deltaSeconds);
  input_.BeginFrame();
  world_->RunFirstFrameSteps();
  RunPostedWork();
  world_->RunUpdate();
  tasks_->ResumeReady();
  tweens_->Update();
  routines_->ResumeReady();
  world_->RunDelayedCalls();
  world_->RunLateUpdate();
  physics_->Step(time_.deltaTime());
  cameras_->Update(time_.deltaTime());
  world_->RunEndOfFrame();
}

void Engine::RunFrames(int frames, float deltaSeconds) {
  for (int i = 0; i < frames; ++i) Step(deltaSeconds);
}

bool Engine::RunUntil(const std::function<bool()>& done, int maxFrames, float deltaSeconds) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Step(deltaSeconds);
  }
  return done();
}

}  // namespace engine
