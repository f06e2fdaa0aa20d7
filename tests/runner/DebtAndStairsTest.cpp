// Stairs, debt objects and pickups: the rules that move the runner and its balance.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "tests/runner/RunnerFixture.h"

namespace {

using runner_testing::RunnerFixture;
using runner_testing::RunnerLevel;
using runner_testing::RunnerLevelOptions;

using A = PlayerTestAccess;

// The walk trigger lands 4.5 units on from the runner's projection, at DefaultYPos,
// with the sideways offset clamped, whatever height and TravelledDistance it had.
TEST_F(RunnerFixture, TheWalkTriggerLandsAheadOfTheProjectionAtTheDefaultHeightWithTheOffsetClamped) {
  Build(RunnerLevelOptions{.runnerStartZ = 40});
  Start();
  player().transform().SetPosition(engine::Vec3(3.5f, 4.0f, 50.0f));  // beyond XPosMinMax.y = 2, high up
  A::WalkTrigger(player());
  EXPECT_TRUE(A::IsJumping(player()));
  EXPECT_NEAR(A::TravelledDistance(player()), 54.5f, 1e-3f);
  ASSERT_TRUE(engine.RunUntil([&] { return !A::IsJumping(player()); }, 40, kStep));
  EXPECT_TRUE(A::IsWalking(player()));
  // The landing frame's late update walks on already; compare with the landing point.
  const engine::Vec3 at = RunnerAt();
  EXPECT_NEAR(at.x, 2.0f, 1e-3f);
  EXPECT_NEAR(at.y, A::DefaultYPos(player()), 1e-3f);
  EXPECT_NEAR(at.z, 54.5f, 8.0f / 60.0f + 1e-3f);
}

TEST_F(RunnerFixture, ClimbingTheStairsCostsMoneyAndTheFlightSinksAfterTheJump) {
  Build(RunnerLevelOptions{.runnerStartZ = 10});
  std::vector<float> heights;
  for (const auto* step : level.stairs) heights.push_back(step->transform().position().y);
  Start();
  ASSERT_TRUE(engine.RunUntil([&] { return !A::IsWalking(player()); }, 600, kStep));
  EXPECT_FALSE(level.drag->enabled());
  ASSERT_TRUE(engine.RunUntil([&] { return A::IsJumping(player()); }, 600, kStep));
  const float afterClimb = Money();
  EXPECT_LT(afterClimb, 0.0f);
  EXPECT_GT(afterClimb, -40.0f);  // about 2.3 s at 10 per second
  ASSERT_TRUE(engine.RunUntil([&] { return A::IsWalking(player()); }, 60, kStep));
  EXPECT_TRUE(level.drag->enabled());
  EXPECT_EQ(Haptics(), std::vector<std::string>{"LightImpact"});
  Frames(45);
  for (std::size_t i = 0; i < level.stairs.size(); ++i) {
    EXPECT_NEAR(level.stairs[i]->transform().position().y, heights[i] - 10.0f, 1e-3f);
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(RunnerFixture, ALandingAfterTheSegmentWasDestroyedStillCompletesAndLogsWtf) {
  Build(RunnerLevelOptions{.runnerStartZ = 10});
  Start();
  ASSERT_TRUE(engine.RunUntil([&] { return A::IsJumping(player()); }, 900, kStep));
  for (auto* step : level.stairs) engine.world().Destroy(step->object());
  ASSERT_TRUE(engine.RunUntil([&] { return A::IsWalking(player()); }, 60, kStep));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "wtf!"));
}

// Confinement: a debt object keeps the runner on its half until any such object is left.
TEST_F(RunnerFixture, ADebtObjectConfinesToItsHalfAndAnyExitReleases) {
  Build(RunnerLevelOptions{.runnerStartZ = 100});
  Start();
  const engine::Vec2 full = A::Cached(player());
  player().OnDebtObject(true, true, false, -1, false);
  EXPECT_EQ(A::XPosMinMax(player()), engine::Vec2(full.x, -0.5f));
  // A runner standing right of the range is pulled to its bound at the next late update.
  player().transform().SetPosition(RunnerAt() + engine::Vec3(1.5f, 0, 0));
  Frames(1);
  EXPECT_NEAR(RunnerAt().x, -0.5f, 1e-4f);
  player().OnDebtObject(true, false, false, -1, false);  // an overlapping one on the right
  EXPECT_EQ(A::XPosMinMax(player()), engine::Vec2(0.5f, full.y));
  player().OnDebtObject(false, true, false, -1, false);  // leaving either restores the range
  EXPECT_EQ(A::XPosMinMax(player()), full);
  // Collectables never confine.
  player().OnDebtObject(true, true, false, 5, true);
  EXPECT_EQ(A::XPosMinMax(player()), full);
}

TEST_F(RunnerFixture, ASecondDebtDuringAContinuousTweenStartsFromTheFirstTarget) {
  Build(RunnerLevelOptions{.runnerStartZ = 100});
  player().OnDebtObject(true, false, true, -30000, true);
  Frames(30);
  EXPECT_LT(Money(), 0.0f);
  EXPECT_GT(Money(), -30000.0f);  // passing through the values in between
  player().OnDebtObject(true, false, false, -5000, true);
  EXPECT_EQ(Money(), -35000.0f);
  Frames(150);
  EXPECT_EQ(Money(), -35000.0f);
  // Debt objects clamp what they produce; pickups and climbing do not.
  player().OnDebtObject(true, false, false, -90000, true);
  EXPECT_EQ(Money(), -100000.0f);
}

TEST_F(RunnerFixture, AContinuousBonusIsReportedTwiceAndCountedOnce) {
  Build(RunnerLevelOptions{.runnerStartZ = 73, .climbMoneyLossPerSecond = 0});
  DebtObject* bonus = level.debts[4];  // continuous +3000, right lane
  ASSERT_EQ(bonus->moneyCount, 3000);
  player().transform().SetPosition(engine::Vec3(RunnerLevel::kRight, 0, 73));
  Start();
  Frames(60 * 3);
  EXPECT_EQ(Money(), 3000.0f);
  EXPECT_EQ(EndScreenControllerTestAccess::CountLevel(*level.controller), 6000);
  EXPECT_EQ(Haptics(), (std::vector<std::string>{"SoftImpact", "SoftImpact"}));
  EXPECT_EQ(level.noise->amplitudeGain, 0.0f);  // a bonus never shakes
}

struct DebtFeedbackCase {
  const char* name;
  std::int32_t moneyCount;
  bool shake;
  std::vector<std::string> haptics;
  float gainDuringShake;
};

class DebtFeedbackTest : public RunnerFixture, public ::testing::WithParamInterface<DebtFeedbackCase> {};

TEST_P(DebtFeedbackTest, ADebtShakesAndBuzzesOnlyWithShakeOn) {
  const DebtFeedbackCase& c = GetParam();
  Build(RunnerLevelOptions{.runnerStartZ = 43, .climbMoneyLossPerSecond = 0}, false);
  DebtObject* debt = level.debts[0];  // plain, left lane
  debt->moneyCount = c.moneyCount;
  debt->shake = c.shake;
  player().transform().SetPosition(engine::Vec3(RunnerLevel::kLeft, 0, 43));
  Frames(1);
  Start();
  ASSERT_TRUE(engine.RunUntil([&] { return RunnerAt().z > 44.5f; }, 60, kStep));
  Frames(2);
  EXPECT_EQ(Money(), static_cast<float>(c.moneyCount));
  EXPECT_EQ(Haptics(), c.haptics);
  EXPECT_EQ(level.noise->amplitudeGain, c.gainDuringShake);
  Frames(60);
  EXPECT_EQ(level.noise->amplitudeGain, 0.0f);
  EXPECT_EQ(EndScreenControllerTestAccess::CountLevel(*level.controller), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DebtFeedbackTest,
                         ::testing::Values(DebtFeedbackCase{"ZeroCountsAsADebt", 0, true, {"HeavyImpact"}, 0.25f},
                                           DebtFeedbackCase{"ADebt", -500, true, {"HeavyImpact"}, 0.25f},
                                           DebtFeedbackCase{"ADebtWithoutShake", -500, false, {}, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunnerFixture, ADebtObjectActsOnceButEveryExitReleasesAgain) {
  Build(RunnerLevelOptions{.runnerStartZ = 43, .climbMoneyLossPerSecond = 0}, false);
  player().transform().SetPosition(engine::Vec3(RunnerLevel::kLeft, 0, 43));
  Frames(1);
  Start();
  ASSERT_TRUE(engine.RunUntil([&] { return RunnerAt().z > 47.0f; }, 120, kStep));
  EXPECT_EQ(Money(), -30000.0f);
  EXPECT_EQ(A::XPosMinMax(player()), A::Cached(player()));
  // Walking back in: no second charge.
  player().OnDebtObject(true, true, false, 0, false);
  player().OnDebtObject(false, true, false, 0, false);
  EXPECT_EQ(Money(), -30000.0f);
}

TEST_F(RunnerFixture, AMoneyPickupAddsTheRunnersAmountAndDisappears) {
  Build(RunnerLevelOptions{.runnerStartZ = 56, .climbMoneyLossPerSecond = 0}, false);
  std::vector<engine::Ref<engine::Object>> pickups(level.pickups.begin(), level.pickups.end());
  player().transform().SetPosition(engine::Vec3(RunnerLevel::kRight, 0, 56));
  Frames(1);
  Start();
  Frames(60);
  EXPECT_EQ(Money(), 3000.0f);
  EXPECT_EQ(EndScreenControllerTestAccess::CountLevel(*level.controller), 3000);
  EXPECT_EQ(Haptics(), (std::vector<std::string>{"MediumImpact", "MediumImpact", "MediumImpact"}));
  for (const auto& pickup : pickups) EXPECT_FALSE(pickup);
}

}  // namespace
