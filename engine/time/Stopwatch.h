#pragma once
// Measures real elapsed time on the engine's monotonic clock; game time and its
// time scale play no part.
#include "engine/run/RunContext.h"

namespace engine {

class Stopwatch {
 public:
  // Stop and set to zero.
  void Reset() {
    running_ = false;
    accumulated_ = 0;
  }
  // Resume accumulating; no effect when already running.
  void Start() {
    if (running_) return;
    running_ = true;
    startedAt_ = CurrentContext().RealSeconds();
  }
  // Pause accumulating; no effect when already stopped.
  void Stop() {
    if (!running_) return;
    accumulated_ += CurrentContext().RealSeconds() - startedAt_;
    running_ = false;
  }
  [[nodiscard]] bool IsRunning() const { return running_; }
  [[nodiscard]] double ElapsedSeconds() const {
    return running_ ? accumulated_ + (CurrentContext().RealSeconds() - startedAt_) : accumulated_;
  }

 private:
  double accumulated_ = 0;
  double startedAt_ = 0;
  bool running_ = false;
};

}  // namespace engine
