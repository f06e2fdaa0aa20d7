#pragma once
// The engine context: everything run-wide that the engine keeps (the world, the
// clock, the log and trace, the random generator, the schedulers, the main thread's
// queue of posted work, storage). One context is current at a time; a test makes a
// fresh one so that nothing leaks into the next.
//
// One frame, in order:
//   1. the clock advances; this frame's pointer input is taken
//   2. first-frame steps of behaviours that have not had one
//   3. posted work from the main thread's queue
//   4. update hooks
//   5. tasks (world-owned coroutines) whose wait is over
//   6. tweens
//   7. routines (behaviour-owned coroutines) and delayed calls by name
//   8. late update hooks
//   9. physics: rigid bodies in fixed steps, then trigger detection
//  10. cameras: virtual cameras and the brains that place the real camera
//  11. end-of-frame destruction
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/time/Task.h"
#include "engine/time/Time.h"
#include "engine/base/Trace.h"
#include "engine/device/Screen.h"
#include "engine/input/PointerInput.h"
#include "engine/run/RunContext.h"
#include "engine/run/RunState.h"

namespace engine {

class World;
class Physics;
class KeyValueStore;
class TweenManager;
class CameraSystem;

struct EngineConfig {
  // The persistent data folder. The engine does not create it; the platform layer
  // does at start-up (see PrepareDataFolder).
  std::filesystem::path dataFolder;
  std::uint64_t seed = 1;
  bool logToStderr = true;
};

// The engine context; the layers below the top see it as its RunContext.
class Engine final : public RunContext {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The current context; aborts when there is none.
  static Engine& Current();
  static bool HasCurrent();

  [[nodiscard]] Log& log() override { return log_; }
  [[nodiscard]] Trace& trace() override { return trace_; }
  [[nodiscard]] Time& time() override { return time_; }
  [[nodiscard]] Random& random() override { return random_; }
  [[nodiscard]] World& world() override { return *world_; }
  [[nodiscard]] Physics& physics() { return *physics_; }
  // Virtual cameras and camera brains; updated in the camera phase of every frame.
  [[nodiscard]] CameraSystem& cameras() override { return *cameras_; }
  // World-owned coroutines: the loader's and the catalogue's work.
  [[nodiscard]] Scheduler& tasks() override { return *tasks_; }
  // Behaviour-owned coroutines.
  [[nodiscard]] Scheduler& routines() override { return *routines_; }
  // The tweening library's tweens; updated in the Tweens phase of every frame.
  [[nodiscard]] TweenManager& tweens() override { return *tweens_; }
  [[nodiscard]] KeyValueStore& keyValueStore() override;
  [[nodiscard]] const std::filesystem::path& dataFolder() const override { return config_.dataFolder; }
  // Pointer input, fed by the front-end and read by behaviours during the frame.
  [[nodiscard]] PointerInput& input() override { return input_; }
  // The screen the game is shown on; the front-end keeps it up to date.
  [[nodiscard]] Screen& screen() override { return screen_; }
  // What the interface keeps clear of at the screen's edges (zero on a plain window).
  [[nodiscard]] ScreenInsets& safeArea() override { return safeArea_; }

  // Seconds of a monotonic real-time clock; tests may replace the clock.
  [[nodiscard]] double RealSeconds() const override { return realClock_(); }
  void SetRealClock(std::function<double()> clock) { realClock_ = std::move(clock); }

  // The frame rate the front-end should aim for; -1 lets the platform choose.
  [[nodiscard]] int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps);

  // Work posted from any thread; it runs on the main thread at the next frame, in
  // the order posted.
  void Post(std::function<void()> work) override;

  // Runs one frame of `deltaSeconds` real time.
  void Step(float deltaSeconds);
  // Fixed-step helpers for headless runs.
  void RunFrames(int frames, float deltaSeconds);
  // Steps until `done` holds or `maxFrames` have run; returns whether it held.
  bool RunUntil(const std::function<bool()>& done, int maxFrames, float deltaSeconds);

  // Starts a world-owned task now; it runs until its first wait.
  template <class T>
  FiberHandle Spawn(Task<T> task) {
    return tasks_->Start(std::move(task));
  }

  // Every registered run-wide state (engine/run/RunState.h): made with the context,
  // destroyed after the world has shut down.
  [[nodiscard]] RunStates& states() override { return states_; }

 private:
  void RunPostedWork();

  EngineConfig config_;
  Engine* previous_ = nullptr;
  Log log_;
  Time time_;
  Trace trace_{time_};
  Random random_;
  PointerInput input_;
  Screen screen_;
  ScreenInsets safeArea_;
  std::unique_ptr<Scheduler> tasks_;
  std::unique_ptr<Scheduler> routines_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<World> world_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<CameraSystem> cameras_;
  std::unique_ptr<KeyValueStore> keyValueStore_;
  RunStates states_;
  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::function<void()>> running_;
  std::function<double()> realClock_;
  int targetFrameRate_ = -1;
};

}  // namespace engine
