#pragma once
// The frame clock: game time (scaled by timeScale), unscaled time and frame count.
// Accumulated times are kept in double precision so long runs do not drift.
#include <cstdint>

#include "engine/base/FrameClock.h"

namespace engine {

class Time final : public FrameClock {
 public:
  // Starts a new frame that lasted `unscaledDelta` seconds of real time.
  void BeginFrame(float unscaledDelta) {
    ++frameCount_;
    unscaledDelta_ = unscaledDelta < 0 ? 0 : unscaledDelta;
    delta_ = unscaledDelta_ * timeScale_;
    time_ += delta_;
    unscaledTime_ += unscaledDelta_;
  }

  [[nodiscard]] float deltaTime() const { return delta_; }
  [[nodiscard]] float unscaledDeltaTime() const { return unscaledDelta_; }
  [[nodiscard]] double time() const override { return time_; }
  [[nodiscard]] double unscaledTime() const { return unscaledTime_; }
  [[nodiscard]] std::int64_t frameCount() const override { return frameCount_; }

  [[nodiscard]] float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

 private:
  double time_ = 0;
  double unscaledTime_ = 0;
  float delta_ = 0;
  float unscaledDelta_ = 0;
  float timeScale_ = 1;
  std::int64_t frameCount_ = 0;
};

}  // namespace engine
