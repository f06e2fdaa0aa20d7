#pragma once
// The run as the layers below the engine's top reach it: the clock, log, trace, random
// generator, schedulers and posted work, and the run's input, screen, cameras, tweens and
// settings (declared here, defined by their subsystems). `Engine` (engine/Engine.h) is the
// one implementation. A component reaches it through its world (`object().world().context()`);
// code that has no object (static facades, value types) through CurrentContext().
#include <filesystem>
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/time/Task.h"

namespace engine {

class Log;
class Trace;
class Time;
class Random;
class World;
class PointerInput;
class CameraSystem;
class TweenManager;
class KeyValueStore;
struct Screen;
struct ScreenInsets;

// Run-wide state of code with no object to keep it in: one value of each type, made on
// first use, destroyed (the last made first) when the run ends.
class RunStates {
 public:
  RunStates() = default;
  RunStates(const RunStates&) = delete;
  RunStates& operator=(const RunStates&) = delete;
  ~RunStates() { Clear(); }

  template <class T>
  T& Get() {
    const std::type_info& key = typeid(T);
    // A type's descriptor is one object within one binary: addresses are compared
    // first (per-frame lookups), names (a string comparison each) only when that fails.
    for (auto& [type, state] : states_) {
      if (type == &key) return *static_cast<T*>(state.get());
    }
    for (auto& [type, state] : states_) {
      if (*type == key) return *static_cast<T*>(state.get());
    }
    auto state = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
    T& ref = *static_cast<T*>(state.get());
    states_.emplace_back(&key, std::move(state));
    return ref;
  }
  void Clear() {
    while (!states_.empty()) states_.pop_back();
  }

 private:
  std::vector<std::pair<const std::type_info*, std::shared_ptr<void>>> states_;
};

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
  [[nodiscard]] virtual RunStates& states() = 0;

  // Starts a world-owned task now; it runs until its first wait.
  template <class T>
  FiberHandle Spawn(Task<T> task) {
    return tasks().Start(std::move(task));
  }
  // Run-wide state of the code above the engine, created on first use and destroyed
  // with the context (after the world has shut down).
  template <class T>
  T& State() {
    return states().Get<T>();
  }

 protected:
  RunContext() = default;
  ~RunContext() = default;
};

// The current run's context; aborts when there is none.
RunContext& CurrentContext();
bool HasCurrentContext();

// Run-wide state of the current context.
template <class T>
T& RunState() {
  return CurrentContext().State<T>();
}

}  // namespace engine
