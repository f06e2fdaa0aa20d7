#pragma once
// Fixed steps out of a front-end's real clock: the time passed since the last frame is
// owed to the world and paid in whole steps, the rest carried to the next frame. A
// frame that comes late (a stall, a tab in the background, a debugger) is caught up
// only by kMaxCatchUpSeconds, so the world never races to make up for it. `speed`
// plays faster or slower than real time (its catch-up grows with it).
//
//   FramePacer pacer(step);
//   pacer.Restart(clock.now());
//   ...every frame:
//   pacer.Tick(clock.now());
//   while (pacer.TakeStep()) world.Step();
#include <algorithm>

namespace engine {

class FramePacer {
 public:
  static constexpr double kMaxCatchUpSeconds = 0.25;

  explicit FramePacer(double step = 0, double speed = 1) : step_(step), speed_(speed) {}

  // Nothing is owed, and time counts from `now`: at the start and after a pause.
  void Restart(double now) {
    owed_ = 0;
    last_ = now;
  }
  // The clock reads `now`: the time since the last tick (or restart) is owed. A clock
  // that went back owes nothing and counts on from where it is.
  void Tick(double now) {
    owed_ = std::max(0.0, std::min(owed_ + (now - last_) * speed_, kMaxCatchUpSeconds * speed_));
    last_ = now;
  }
  // Whether a whole step is owed; if so it is taken from what is owed. A pacer
  // without a step takes none.
  bool TakeStep() {
    if (!(step_ > 0) || owed_ < step_) return false;
    owed_ -= step_;
    return true;
  }

  [[nodiscard]] double owed() const { return owed_; }

 private:
  double step_;
  double speed_;
  double last_ = 0;
  double owed_ = 0;
};

}  // namespace engine
