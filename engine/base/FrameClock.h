#pragma once
// The frame number and game time as the run's clock keeps them (engine/time/Time.h):
// what the layers below the clock, such as the trace, read them through.
#include <cstdint>

namespace engine {

class FrameClock {
 public:
  [[nodiscard]] virtual std::int64_t frameCount() const = 0;
  [[nodiscard]] virtual double time() const = 0;

 protected:
  FrameClock() = default;
  FrameClock(const FrameClock&) = default;
  FrameClock& operator=(const FrameClock&) = default;
  ~FrameClock() = default;
};

}  // namespace engine
