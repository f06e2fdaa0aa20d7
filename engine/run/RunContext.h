#pragma once
// The run as the layers below the engine's top reach it: the clock, log, trace, random
// generator, schedulers and posted work, the run-wide states (engine/run/RunState.h),
// and the run's input, screen, cameras, tweens and settings (declared here, defined by
// their subsystems). `Engine` (engine/Engine.h) is the one implementation. A component
// reaches it through its world (`object().world().context()`); code that has no object
// (static facades, value types) through CurrentContext().
#include <filesystem>
#include <functional>

namespace engine {

class Log;
class Trace;
class Time;
class Random;
class World;
class Scheduler;
class PointerInput;
class CameraSystem;
class TweenManager;
class KeyValueStore;
class RunStates;
struct Screen;
struct ScreenInsets;

class RunContext {
 public:
  [[nodiscard]] virtual Log& log() = 0;
  [[nodiscard]] virtual Trace& trace() = 0;
  [[nodiscard]] virtual Time& time() = 0;
  [[nodiscard]] virtual Random& random() = 0;
  [[nodiscard]] virtual World& world() = 0;
  // World-owned coroutines (the loader's and the catalogue's work), behaviour-owned ones.
  [[nodiscard]] virtual Scheduler& tasks() = 0;
  [[nodiscard]] virtual Scheduler& routines() = 0;
  [[nodiscard]] virtual PointerInput& input() = 0;
  [[nodiscard]] virtual Screen& screen() = 0;
  [[nodiscard]] virtual ScreenInsets& safeArea() = 0;
  [[nodiscard]] virtual CameraSystem& cameras() = 0;
  [[nodiscard]] virtual TweenManager& tweens() = 0;
  [[nodiscard]] virtual KeyValueStore& keyValueStore() = 0;
  [[nodiscard]] virtual const std::filesystem::path& dataFolder() const = 0;
  // Seconds of a monotonic real-time clock.
  [[nodiscard]] virtual double RealSeconds() const = 0;
  // Work posted from any thread; it runs on the main thread at the next frame, in order.
  virtual void Post(std::function<void()> work) = 0;
  // Every registered run-wide state, made when the run starts and destroyed with it.
  [[nodiscard]] virtual RunStates& states() = 0;

 protected:
  RunContext() = default;
  ~RunContext() = default;
};

// The current run's context; aborts when there is none.
RunContext& CurrentContext();
bool HasCurrentContext();

}  // namespace engine
