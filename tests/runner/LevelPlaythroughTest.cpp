// The test level played four times with scripted steering: each route ends
// differently, and the end screen controller receives that result.
#include <gtest/gtest.h>

#include "tests/runner/RunnerFixture.h"

namespace {

using runner_testing::RunnerFixture;
using runner_testing::RunnerLevel;

struct Leg {
  float x;       // steer towards this world x ...
  float untilZ;  // ... until the runner has passed this z
};

struct Route {
  const char* name;
  std::vector<Leg> legs;
  const char* ending;
  const char* result;
};

class LevelPlaythroughTest : public RunnerFixture, public ::testing::WithParamInterface<Route> {};

TEST_P(LevelPlaythroughTest, EachRouteReachesItsEnding) {
  const Route& route = GetParam();
  Build();
  Start();
  for (const Leg& leg : route.legs) SteerUntil(leg.x, leg.untilZ);
  ReleaseFinger();
  ASSERT_TRUE(engine.RunUntil([&] { return !Results().empty(); }, 60 * 30, kStep)) << "balance " << Money();
  ASSERT_EQ(Records("ending").size(), 1u);
  EXPECT_EQ(Records("ending")[0]["ending"], route.ending) << "balance " << Records("ending")[0]["balance"];
  Frames(60 * 6);  // later reports are ignored
  EXPECT_EQ(Results(), std::vector<std::string>{route.result});
  // Every route climbed the stairs and landed back on the track.
  const auto haptics = Haptics();
  EXPECT_NE(std::find(haptics.begin(), haptics.end(), "LightImpact"), haptics.end());
  EXPECT_EQ(level.flight->stairsList[0]->transform().position().y, -10.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, LevelPlaythroughTest,
    ::testing::Values(
        Route{"RightAllTheWayWins", {{RunnerLevel::kRight, 119}}, "success", "Win"},
        Route{"RightThenLeftAt75Fights", {{RunnerLevel::kRight, 68}, {RunnerLevel::kLeft, 119}}, "fight", "Lose"},
        Route{"LeftAt45ThenRightIsJailed", {{RunnerLevel::kLeft, 47}, {RunnerLevel::kRight, 119}}, "jail", "Lose"},
        Route{"LeftAllTheWayHangs", {{RunnerLevel::kLeft, 119}}, "hang", "Lose"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
