/*
 * Scales a report to pixels, so (0.5, 0.25) on an 800 by 600 screen becomes (400, 150); its time
 * is left to the caller.
 */
#include "engine/input/TimedPointer.h"

namespace engine {

void Feed(const TimedPointerReport& report, PointerInput& input, const Screen& screen) {
  const Vec2 pixels = report.position * Vec2(static_cast<float>(screen.width), static_cast<float>(screen.height));
  switch (report.phase) {
    case PointerPhase::Down: input.Press(0, pixels); break;
    case PointerPhase::Move: input.MoveTo(0, pixels); break;
    case PointerPhase::Up: input.Release(0, pixels); break;
  }
}

}  // namespace engine
