// The finish line: the balance at the end of the approach picks the ending, and each
// ending reports its result to the end screen controller.
#include <gtest/gtest.h>

#include "hud/Ending.h"
#include "tests/runner/RunnerFixture.h"

namespace {

using runner_testing::RunnerFixture;
using runner_testing::RunnerLevelOptions;

struct FinishCase {
  const char* name;
  std::int32_t balance;
  const char* ending;
  bool fightCalledOff;  // OnFight(false) at the finish line
  bool finishHidden;
  const char* result;
};

class FinishLineTest : public RunnerFixture, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishLineTest, TheBalanceAtTheChairPicksTheEndingAndItsResult) {
  const FinishCase& c = GetParam();
  Build(RunnerLevelOptions{.startMoney = c.balance, .runnerStartZ = 100});
  std::vector<bool> fights;
  player().OnFight.Subscribe(this, [&fights](bool active) { fights.push_back(active); });
  int finishes = 0;
  player().OnFinishLine.Subscribe(this, [&finishes] { ++finishes; });
  Start();
  // To the line (20 units at 8 per second), the 2 s approach and the longest ending.
  Frames(60 * 14);

  EXPECT_EQ(finishes, 1);
  ASSERT_EQ(Records("ending").size(), 1u);
  EXPECT_EQ(Records("ending")[0]["ending"], c.ending);
  EXPECT_EQ(Records("ending")[0]["balance"], static_cast<float>(c.balance));
  EXPECT_EQ(!level.finish->activeSelf(), c.finishHidden);
  EXPECT_EQ(!fights.empty() && !fights.front(), c.fightCalledOff);
  EXPECT_EQ(Results(), std::vector<std::string>{c.result});
  EXPECT_EQ(level.updater->deltaMultiplier, 0.0f);
  EXPECT_EQ(level.endCam->priority, 11);
  // The minions leave at once unless the fight follows.
  const bool fight = std::string(c.ending) == "fight";
  for (const Minion* minion : level.minions) EXPECT_EQ(minion->object().activeSelf(), fight) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Balances, FinishLineTest,
                         ::testing::Values(FinishCase{"ExactlyZeroWins", 0, "success", true, true, "Win"},
                                           FinishCase{"AnyDebtFights", -1, "fight", false, true, "Lose"},
                                           FinishCase{"JustAboveMinus20000Fights", -19999, "fight", false, true,
                                                      "Lose"},
                                           FinishCase{"ExactlyMinus20000IsJail", -20000, "jail", true, true, "Lose"},
                                           FinishCase{"JustAboveMinus50000IsJail", -49999, "jail", true, true, "Lose"},
                                           FinishCase{"ExactlyMinus50000Hangs", -50000, "hang", true, false, "Lose"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each ending's own steps, at the times the sequences set.
TEST_F(RunnerFixture, TheJailDropsToTheGroundAndEndsTheLevelWhenItLands) {
  Build(RunnerLevelOptions{.startMoney = -30000, .runnerStartZ = 100});
  Start();
  ASSERT_TRUE(engine.RunUntil([&] { return !Records("ending").empty(); }, 60 * 10, kStep));
  EXPECT_EQ(level.anim->GetInteger("SitEnding"), 1);
  Frames(30);  // 0.5 s: the jail shows and leaves its holder
  EXPECT_TRUE(level.jail->activeSelf());
  EXPECT_EQ(level.jail->transform().parent(), nullptr);
  EXPECT_TRUE(Results().empty());
  Frames(125);
  EXPECT_NEAR(level.jail->transform().position().y, 0.0f, 1e-4f);
  EXPECT_EQ(Results(), std::vector<std::string>{"Lose"});
}

TEST_F(RunnerFixture, TheFightRaisesItsEventAfterTheTurnAndReportsTheLossLater) {
  Build(RunnerLevelOptions{.startMoney = -10000, .runnerStartZ = 100});
  std::vector<bool> fights;
  player().OnFight.Subscribe(this, [&fights](bool active) { fights.push_back(active); });
  Start();
  ASSERT_TRUE(engine.RunUntil([&] { return !Records("ending").empty(); }, 60 * 10, kStep));
  EXPECT_EQ(level.anim->GetInteger("SitEnding"), 2);
  EXPECT_TRUE(fights.empty());
  Frames(32);
  EXPECT_EQ(fights, std::vector<bool>{true});
  Frames(60 * 4);  // the step forward ends at 4.25 s: the hit effect
  EXPECT_TRUE(level.hit->activeSelf());
  EXPECT_TRUE(Results().empty());
  Frames(60 * 2 + 5);  // EndLevel by name 2 s later
  EXPECT_EQ(Results(), std::vector<std::string>{"Lose"});
  // The minions walked up to the runner and stopped 1.5 units short.
  for (const Minion* minion : level.minions) {
    EXPECT_NEAR(glm::length(minion->transform().position() - RunnerAt()), 1.5f, 1.1f);
  }
}

TEST_F(RunnerFixture, TheHangingReleasesTheChairIntoTheWaterWhichEndsTheLevel) {
  Build(RunnerLevelOptions{.startMoney = -80000, .runnerStartZ = 100});
  Start();
  ASSERT_TRUE(engine.RunUntil([&] { return !Records("ending").empty(); }, 60 * 10, kStep));
  auto* body = level.chair->GetComponent<engine::Rigidbody>();
  Frames(60);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_GT(level.hangRig->weight(), 0.99f);
  Frames(60);  // the kick ends at 1.7 s
  EXPECT_FALSE(body->isKinematic);
  ASSERT_TRUE(engine.RunUntil([&] { return !Results().empty(); }, 60 * 5, kStep));
  EXPECT_EQ(Results(), std::vector<std::string>{"Lose"});
  EXPECT_FALSE(level.anim->enabled());
  const auto haptics = Haptics();
  EXPECT_EQ(std::count(haptics.begin(), haptics.end(), "Failure"), 2);
}

// The success level comes from the balance at the end of the approach.
struct SuccessCase {
  std::int32_t balance;
  std::int32_t level;
};

class SuccessLevelTest : public RunnerFixture, public ::testing::WithParamInterface<SuccessCase> {};

TEST_P(SuccessLevelTest, TheShowcaseGetsTheSuccessLevelAndTheWinIsReportedOnce) {
  Build(RunnerLevelOptions{.startMoney = GetParam().balance, .runnerStartZ = 100}, false);
  // The showcase reveals one object more than the success level, one after another.
  engine::Object& showcaseObject = engine.world().CreateObject("Ending");
  auto& ending = showcaseObject.AddComponent<Ending>();
  ending.winObjectsToMove = &engine.world().CreateObject("Win objects");
  std::vector<engine::Object*> showcase;
  for (int i = 0; i < 3; ++i) {
    showcase.push_back(&engine.world().CreateObject("Showcase " + std::to_string(i)));
    showcase.back()->SetActive(false);
    ending.objectsToActivate.emplace_back(showcase.back());
  }
  Frames(1);
  Start();
  Frames(60 * 14);
  std::vector<bool> revealed;
  for (const engine::Object* o : showcase) revealed.push_back(o->activeSelf());
  std::vector<bool> expected(3, false);
  for (int i = 0; i <= GetParam().level; ++i) expected[static_cast<std::size_t>(i)] = true;
  EXPECT_EQ(revealed, expected);
  EXPECT_EQ(Results(), std::vector<std::string>{"Win"});
  // Seated on the chair, which has spun a whole turn.
  EXPECT_EQ(player().transform().parent(), &level.chair->transform());
  EXPECT_NEAR(player().transform().localPosition().z, 0.342f, 1e-4f);
  EXPECT_NEAR(player().transform().localPosition().y, -0.375f, 1e-4f);
  const auto haptics = Haptics();
  EXPECT_EQ(std::count(haptics.begin(), haptics.end(), "Success"), 1);
}

INSTANTIATE_TEST_SUITE_P(Balances, SuccessLevelTest,
                         ::testing::Values(SuccessCase{0, 0}, SuccessCase{10000, 0}, SuccessCase{10001, 1},
                                           SuccessCase{20000, 1}, SuccessCase{20001, 2}),
                         [](const auto& info) { return "Balance" + std::to_string(info.param.balance); });

TEST_F(RunnerFixture, AContinuousDebtStillRunningAtTheLineDecidesByTheBalanceAtTheChair) {
  Build(RunnerLevelOptions{.startMoney = 0, .runnerStartZ = 100});
  Start();
  // Enter a continuous debt 1 s before the line: the line sees about -15000, the chair -30000.
  Frames(60 * 7 / 4);
  player().OnDebtObject(true, false, true, -30000, true);
  Frames(60 * 6);
  ASSERT_EQ(Records("ending").size(), 1u);
  EXPECT_EQ(Records("ending")[0]["ending"], "jail");
}

}  // namespace
