// The front-ends' fixed steps out of a real clock, run against a clock the test moves.
#include <gtest/gtest.h>

#include <vector>

#include "engine/time/FramePacer.h"

namespace {

using engine::FramePacer;

constexpr double kStep = 1.0 / 60.0;

// Ticks at each of `times` (the clock started at 0) and counts the steps each frame.
std::vector<int> StepsPerFrame(FramePacer& pacer, const std::vector<double>& times) {
  std::vector<int> steps;
  for (double now : times) {
    pacer.Tick(now);
    int n = 0;
    while (pacer.TakeStep()) ++n;
    steps.push_back(n);
  }
  return steps;
}

struct PacingCase {
  const char* what;
  double speed;
  std::vector<double> times;
  std::vector<int> steps;
};

TEST(FramePacerTest, PaysWholeStepsCarriesTheRestAndCapsTheCatchUp) {
  const PacingCase cases[] = {
      {"a frame a step", 1, {kStep, 2 * kStep, 3 * kStep}, {1, 1, 1}},
      {"half-step frames: a step every other frame", 1, {0.5 * kStep, kStep, 1.5 * kStep, 2 * kStep}, {0, 1, 0, 1}},
      {"a 120 Hz screen", 1, {1.0 / 120, 2.0 / 120, 3.0 / 120, 4.0 / 120}, {0, 1, 0, 1}},
      {"a slow frame is caught up", 1, {3 * kStep}, {3}},
      {"a stall of a second is caught up by a quarter second only", 1, {1.0}, {15}},
      {"double speed", 2, {kStep, 2 * kStep}, {2, 2}},
      {"double speed catches up twice as far", 2, {1.0}, {30}},
      {"half speed", 0.5, {kStep, 2 * kStep, 3 * kStep, 4 * kStep}, {0, 1, 0, 1}},
      {"a clock that goes back owes nothing and counts on", 1, {-1.0, -1.0 + kStep}, {0, 1}},
  };
  for (const PacingCase& c : cases) {
    FramePacer pacer(kStep, c.speed);
    pacer.Restart(0);
    // A hair of slack so that sums of 1/60 that fall a rounding short still pay.
    std::vector<double> times = c.times;
    for (double& t : times) t += 1e-9;
    EXPECT_EQ(StepsPerFrame(pacer, times), c.steps) << c.what;
  }
}

TEST(FramePacerTest, ARestartForgetsTheTimeAway) {
  FramePacer pacer(kStep);
  pacer.Restart(10);
  pacer.Tick(10 + 0.5 * kStep);
  EXPECT_FALSE(pacer.TakeStep());
  pacer.Restart(100);  // paused for a while
  EXPECT_EQ(pacer.owed(), 0);
  EXPECT_EQ(StepsPerFrame(pacer, {100 + kStep + 1e-9}), std::vector<int>{1});
}

TEST(FramePacerTest, APacerWithoutAStepTakesNone) {
  FramePacer pacer;
  pacer.Restart(0);
  pacer.Tick(1);
  EXPECT_FALSE(pacer.TakeStep());
}

}  // namespace
