#pragma once
// A pointer report at a moment of game time, its position in fractions of the screen
// (origin bottom left), so that a recorded or scripted report plays the same on any
// screen size.
#include "engine/base/MathUtil.h"
#include "engine/device/Screen.h"
#include "engine/input/PointerInput.h"

namespace engine {

struct TimedPointerReport {
  double time = 0;
  PointerPhase phase = PointerPhase::Down;
  Vec2 position{0.0f};  // screen fractions

  friend bool operator==(const TimedPointerReport&, const TimedPointerReport&) = default;
};

// Reports one timed report to pointer input, in pixels of `screen`, as finger 0.
void Feed(const TimedPointerReport& report, PointerInput& input, const Screen& screen);

}  // namespace engine
