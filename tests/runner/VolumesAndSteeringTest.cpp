// Trigger volumes that touch, volumes met in the level's first frame, a continuous
// debt with other changes on top of it, and steering on a track that does not head
// along world z.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/track/Track.h"
#include "tests/runner/RunnerFixture.h"

namespace {

using engine::Vec3;
using runner_testing::RunnerFixture;
using runner_testing::RunnerLevel;
using runner_testing::RunnerLevelOptions;
namespace detail = runner_testing::detail;
using A = PlayerTestAccess;

// Static volumes that touch each other never meet: nothing happens before the runner
// gets there.
struct TouchingCase {
  const char* name;
  std::function<void(engine::Scene&, RunnerLevel&)> place;
};

class TouchingVolumes : public RunnerFixture, public testing::WithParamInterface<TouchingCase> {};

TEST_P(TouchingVolumes, DoNotSetEachOtherOff) {
  Build(RunnerLevelOptions{.extra = GetParam().place});
  Frames(60);  // a second before the tap to start
  EXPECT_EQ(Money(), 0.0f);
  EXPECT_EQ(A::XPosMinMax(player()), A::Cached(player()));
  EXPECT_TRUE(Haptics().empty());
  EXPECT_TRUE(Results().empty());
  for (engine::Object* pickup : level.pickups) EXPECT_TRUE(pickup->IsAlive()) << pickup->name();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TouchingVolumes,
    testing::Values(TouchingCase{"TwoDebtsAheadOfTheRunner",
                                 [](engine::Scene& scene, RunnerLevel& level) {
                                   detail::Debt(scene, level, "Debt A", Vec3(0, 0.5f, 17), -100, false, false);
                                   detail::Debt(scene, level, "Debt B", Vec3(0.5f, 0.5f, 17.5f), -100, false, false);
                                 }},
                    TouchingCase{"ADebtInTheWater",
                                 [](engine::Scene& scene, RunnerLevel& level) {
                                   detail::Debt(scene, level, "Sunk Debt", Vec3(0, -6, 110), -100, false, false);
                                 }},
                    TouchingCase{"APickupInADebt",
                                 [](engine::Scene& scene, RunnerLevel& level) {
                                   detail::Debt(scene, level, "Debt", Vec3(0, 0.5f, 17), -100, false, false);
                                   detail::Pickup(scene, level, "Money In Debt", Vec3(0, 0.5f, 17));
                                 }}),
    [](const testing::TestParamInfo<TouchingCase>& info) { return std::string(info.param.name); });

TEST_F(RunnerFixture, TheRunnerStillMeetsTouchingDebtsOneByOne) {
  Build(RunnerLevelOptions{.extra = [](engine::Scene& scene, RunnerLevel& level) {
    detail::Debt(scene, level, "Debt A", Vec3(0, 0.5f, 10), -100, false, false);
    detail::Debt(scene, level, "Debt B", Vec3(0.5f, 0.5f, 10.5f), -100, false, false);
  }});
  Start();
  ASSERT_TRUE(engine.RunUntil([&] { return RunnerAt().z > 14; }, 600, kStep));
  EXPECT_EQ(Money(), -200.0f);
  EXPECT_EQ(Haptics(), (std::vector<std::string>{"HeavyImpact", "HeavyImpact"}));
}

// A volume that overlaps the runner when the level opens: the object's first-frame
// step (it finds the runner, it learns it is a bonus) comes before its first trigger
// event, also when the scene opens in the middle of a frame, as a streamed scene does.
struct FirstFrameCase {
  const char* name;
  std::int32_t amount;
  float balance;
  const char* haptic;
  std::int32_t counted;  // what the end screen counted
};

class VolumeAtTheStart : public RunnerFixture, public testing::WithParamInterface<FirstFrameCase> {};

TEST_P(VolumeAtTheStart, HasItsFirstFrameStepBeforeItsFirstTrigger) {
  const FirstFrameCase& c = GetParam();
  const RunnerLevelOptions options{.extra = [&c](engine::Scene& scene, RunnerLevel& level) {
    detail::Debt(scene, level, c.name, Vec3(0, 0.5f, 2), c.amount, false, true);
  }};
  engine.Post([&] { level = runner_testing::BuildRunnerLevel(engine, options); });
  Frames(1);
  EXPECT_EQ(Money(), c.balance);
  EXPECT_EQ(Haptics(), std::vector<std::string>{c.haptic});
  EXPECT_EQ(EndScreenControllerTestAccess::CountLevel(*level.controller), c.counted);
}

INSTANTIATE_TEST_SUITE_P(Cases, VolumeAtTheStart,
                         testing::Values(FirstFrameCase{"Debt", -5000, -5000.0f, "HeavyImpact", 0},
                                         FirstFrameCase{"Bonus", 3000, 3000.0f, "SoftImpact", 3000}),
                         [](const testing::TestParamInfo<FirstFrameCase>& info) {
                           return std::string(info.param.name);
                         });

// A continuous debt's tween animates its own change; a pickup or the climbing in its
// two seconds comes on top instead of being overwritten.
TEST_F(RunnerFixture, APickupDuringAContinuousDebtAddsOnTop) {
  Build(RunnerLevelOptions{.runnerStartZ = 80, .extra = [](engine::Scene& scene, RunnerLevel& level) {
                             detail::Debt(scene, level, "Gate", Vec3(0, 0.5f, 90), -10000, true, false);
                             detail::Pickup(scene, level, "Money After Gate", Vec3(0, 0.5f, 94));  // 0.5 s later
                           }});
  Start();
  const engine::Ref<engine::Object> pickup(*level.pickups.back());
  ASSERT_TRUE(engine.RunUntil([&] { return !pickup || !pickup->IsAlive(); }, 600, kStep));
  EXPECT_GT(Money(), -10000.0f);  // the tween is still running
  Frames(150);
  EXPECT_NEAR(Money(), -9000.0f, 0.01f);
  EXPECT_EQ(EndScreenControllerTestAccess::CountLevel(*level.controller), 1000);
}

TEST_F(RunnerFixture, ClimbingDuringAContinuousDebtCostsOnTop) {
  Build(RunnerLevelOptions{
      .runnerStartZ = 8, .climbMoneyLossPerSecond = 1000, .extra = [](engine::Scene& scene, RunnerLevel& level) {
        detail::Debt(scene, level, "Gate", Vec3(0, 0.5f, 16), -10000, true, false);
      }});
  Start();
  ASSERT_TRUE(engine.RunUntil([&] { return A::IsJumping(player()); }, 900, kStep));
  Frames(60);
  const float climbed = A::StairsTimer(player()) * 1000.0f;
  EXPECT_GT(climbed, 500.0f);
  EXPECT_NEAR(Money(), -10000.0f - climbed, 1.0f);
}

TEST_F(RunnerFixture, ASecondDebtDuringTheTweenAddsTheRestOfTheFirstThenItsOwn) {
  Build(RunnerLevelOptions{.runnerStartZ = 100});
  Start();
  player().OnDebtObject(true, true, true, -10000, false);
  Frames(30);
  A::Money(player()) += 500;  // any change of the balance while the tween runs
  player().OnDebtObject(true, true, false, -2000, false);
  EXPECT_NEAR(Money(), -11500.0f, 0.01f);
  Frames(150);
  EXPECT_NEAR(Money(), -11500.0f, 0.01f);
}

// The drag moves the runner across the track where it is, whichever way it heads.
class SteeringOnAHeading : public RunnerFixture, public testing::WithParamInterface<float> {};

TEST_P(SteeringOnAHeading, MovesTheRunnerAcrossTheTrackByTheFullDrag) {
  Build(RunnerLevelOptions{.runnerStartZ = 100, .trackHeading = GetParam()});
  Start();
  const auto lateral = [&] {
    const engine::TrackSample s = level.track->Project(RunnerAt());
    return glm::dot(RunnerAt() - s.position, s.right());
  };
  const float before = lateral();
  // A tenth of the screen's width: half a unit at the translator's sensitivity of 5.
  runner_testing::Steering finger(engine);
  finger.Drag(0.1f * static_cast<float>(engine.screen().width));
  Frames(1);
  finger.Release();
  Frames(1);
  EXPECT_NEAR(lateral() - before, 0.1f * level.drag->sensitivity, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Headings, SteeringOnAHeading, testing::Values(0.0f, 40.0f, 90.0f, -135.0f));

}  // namespace
