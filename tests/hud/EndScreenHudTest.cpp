// The in-level HUD, the level flow from the tap to the end screen, and the end
// screen's own controls.
#include <gtest/gtest.h>

#include <string>

#include "engine/tween/Tweens.h"
#include "tests/hud/HudLevel.h"

namespace {

using testing_support::HudFixture;
using testing_support::HudLevel;

// Takes a HUD level from the first tap to the end screen and checks what the player would see:
// texts, bar fills, stars, panels and buttons. Most tests call StartLevel, then act through a tap,
// a balance change or a direct call on the controller, and run frames where the display needs time
// to follow. The two parameterised suites feed rows of input and expected output through one test
// body each. Timed checks sit just before and just after the moment they are about.
struct MoneyBarCase {
  float money;
  const char* text;
  float red;
  float green;
};

class MoneyBarTest : public HudFixture, public ::testing::WithParamInterface<MoneyBarCase> {};

TEST_P(MoneyBarTest, FillsAndBalanceTextFollowTheMoney) {
  StartLevel();
  // Start from both fills full, so that emptying is seen too.
  level.redFill->fillAmount = level.greenFill->fillAmount = 1;
  SetMoney(GetParam().money);
  Frames(1);
  EXPECT_EQ(level.debtText->text, GetParam().text);
  EXPECT_NEAR(level.redFill->fillAmount, GetParam().red, 1e-5);
  EXPECT_NEAR(level.greenFill->fillAmount, GetParam().green, 1e-5);
  // The bar grows from its middle: red only below zero, green only above.
  EXPECT_EQ(level.redFill->fillAmount > 0, GetParam().money < 0);
  EXPECT_EQ(level.greenFill->fillAmount > 0, GetParam().money > 0);
}

// A fill is the size of the balance over 100,000, held at 1: -2,500 fills 0.025 of the red side,
// and -250,000 fills it no further than -100,000. The text is rounded to whole dollars with its
// sign kept, so 2.5 reads +3 and -0.4 reads -0, while zero takes the plus.
INSTANTIATE_TEST_SUITE_P(
    Balances, MoneyBarTest,
    ::testing::Values(MoneyBarCase{0, "$+0", 0, 0}, MoneyBarCase{-0.4f, "$-0", 0.000002f, 0},
                      MoneyBarCase{-2500, "$-2,500", 0.025f, 0}, MoneyBarCase{1200, "$+1,200", 0, 0.012f},
                      MoneyBarCase{2.5f, "$+3", 0, 0.000025f}, MoneyBarCase{-100000, "$-100,000", 1, 0},
                      MoneyBarCase{-250000, "$-250,000", 1, 0}, MoneyBarCase{100000, "$+100,000", 0, 1},
                      MoneyBarCase{1234567, "$+1,234,567", 0, 1}));

// The balance label follows the balance frame by frame, and a label written over by
// something else shows the balance again the next frame.
TEST_F(HudFixture, TheBalanceLabelFollowsTheBalanceAndIsWrittenAgainWhenChanged) {
  StartLevel();
  SetMoney(1200);
  Frames(1);
  EXPECT_EQ(level.debtText->text, "$+1,200");
  Frames(1);
  EXPECT_EQ(level.debtText->text, "$+1,200");
  // The balance does not change here, so a label refreshed only on a new balance would keep the
  // wrong text.
  level.debtText->text = "scribbled";
  Frames(1);
  EXPECT_EQ(level.debtText->text, "$+1,200");
  SetMoney(-3000);
  Frames(1);
  EXPECT_EQ(level.debtText->text, "$-3,000");
  SetMoney(1200);
  Frames(1);
  EXPECT_EQ(level.debtText->text, "$+1,200");
}

TEST_F(HudFixture, LevelTextsShowTheSavedLevelAndTheStoredGold) {
  Boot();
  // Gold and level number are stored before the HUD is built, so the texts can pick them up
  // without any frame being run. That is why this test goes through the steps itself instead of
  // calling StartLevel.
  engine.keyValueStore().SetInt("Gold", 1250);
  Larkspan::DataHelper::SetLevelNo(7);
  LoadLevel();
  level = testing_support::BuildHudLevel(engine.world());
  EXPECT_EQ(level.levelText->text, "LEVEL 7");
  EXPECT_EQ(level.inLevelText->text, "LEVEL 7");
  EXPECT_EQ(level.currentLevelText->text, "7");
  EXPECT_EQ(level.nextLevelText->text, "8");
  EXPECT_EQ(level.totalValueText->text, "1250");
  EXPECT_EQ(EndScreenController::Instance(), level.controller);
}

TEST_F(HudFixture, TapToStartShowsTheHudRaisesLevelStartedAndStartsTheLevel) {
  StartLevel();
  std::vector<std::string> order;
  // The handler notes the level's state at the moment of the event. "Loaded" in the result shows
  // that the event is raised before the level moves on to Started.
  level.controller->LevelStarted.Subscribe(this,
                                           [&] { order.push_back("LevelStarted:" + std::string(ToString(State()))); });
  Tap({100, 1900});  // outside the control
  EXPECT_TRUE(order.empty());
  Tap(HudLevel::kTapToStart);
  EXPECT_EQ(order, std::vector<std::string>{"LevelStarted:Loaded"});
  EXPECT_EQ(State(), Larkspan::LevelState::Started);
  EXPECT_FALSE(level.tapToStart->activeSelf());
  EXPECT_TRUE(level.inLevelUI->activeSelf());
}

TEST_F(HudFixture, OnlyTheFirstLevelCompletedActs) {
  StartLevel();
  Tap(HudLevel::kTapToStart);
  std::vector<Larkspan::GameResult> results;
  // Every change to Ended adds an entry, so a second completion that got through would show up as
  // a second result.
  Level().StateChanged.Subscribe(this, [&](Larkspan::LevelState state, Larkspan::LevelData& data) {
    if (state == Larkspan::LevelState::Ended) results.push_back(data.Result());
  });
  level.controller->LevelCompleted(true);
  level.controller->LevelCompleted(false);
  EXPECT_EQ(results, std::vector<Larkspan::GameResult>{Larkspan::GameResult::Win});
  EXPECT_EQ(level.endText->text, "YOU WIN");
  // The win moves the saved level from 1 to 2, and the ignored second call neither advances it
  // again nor takes it back.
  EXPECT_EQ(Larkspan::DataHelper::LevelNo(), 2);
  EXPECT_FALSE(level.inLevelUI->activeSelf());
  // Well past the last step of the end screen at three seconds, so a second routine would have
  // left its own trace record by now.
  Seconds(5);
  EXPECT_EQ(Traced("endscreen").size(), 1u);  // one routine
  EXPECT_TRUE(level.winButton->activeSelf());
  EXPECT_FALSE(level.loseButton->activeSelf());
}

struct EndScreenCase {
  bool win;
  const char* title;
  int stars;
};

class EndScreenTimingTest : public HudFixture, public ::testing::WithParamInterface<EndScreenCase> {};

TEST_P(EndScreenTimingTest, PanelAndCountUpAtTwoSecondsButtonsAtThree) {
  StartLevel();
  engine.keyValueStore().SetInt("Gold", 1250);
  level.controller->SetEnabled(false);  // read the stored gold again
  level.controller->SetEnabled(true);
  Tap(HudLevel::kTapToStart);
  const bool win = GetParam().win;
  level.controller->LevelCompleted(win);
  // The stars are lit as soon as the level completes, two seconds before the panel that shows them
  // opens.
  EXPECT_EQ(level.LitStars(), GetParam().stars);

  // The checks fall at 1.95, 2.05, 2.55 and 3.05 s after completion, on either side of the panel
  // at 2 s and the buttons at 3 s.
  Seconds(1.95f);
  EXPECT_FALSE(level.endPanel->activeSelf());
  EXPECT_FALSE(level.confetti->activeSelf());
  Seconds(0.1f);
  EXPECT_TRUE(level.endPanel->activeSelf());
  EXPECT_EQ(level.confetti->activeSelf(), win);
  const auto shown = Traced("endscreen");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["title"], GetParam().title);
  EXPECT_EQ(shown[0]["stars"], GetParam().stars);
  // The counter counts up from $0 to the total in 0.5 s.
  const int early = std::stoi(level.countText->text.substr(1));
  // About 0.05 s into a count of 0.5 s, so the number must still be below the total. The leading
  // dollar sign was cut off to parse it.
  EXPECT_GE(early, 0);
  EXPECT_LT(early, 1250);
  Seconds(0.5f);
  EXPECT_EQ(level.countText->text, "$1250");
  EXPECT_EQ(EndScreenControllerTestAccess::CountTotal(*level.controller), 1250);
  // At 2.55 s the count is complete but neither button may be there yet.
  EXPECT_FALSE(level.winButton->activeSelf());
  EXPECT_FALSE(level.loseButton->activeSelf());
  Seconds(0.5f);
  EXPECT_EQ(level.winButton->activeSelf(), win);
  EXPECT_EQ(level.loseButton->activeSelf(), !win);
  EXPECT_EQ(level.endText->text, GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Results, EndScreenTimingTest,
                         ::testing::Values(EndScreenCase{true, "YOU WIN", 3}, EndScreenCase{false, "YOU LOSE", 0}),
                         [](const auto& info) { return info.param.win ? "Win" : "Loss"; });

TEST_F(HudFixture, RibbonsAndBackgroundsCycleWithOneShown) {
  StartLevel();
  // The first call shows index 0, and the list runs past the last ribbon to show the wrap back to
  // the first.
  for (int expected : {0, 1, 2, 0, 1}) {
    level.controller->ChangeRibbon();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(level.ribbons[i]->activeSelf(), i == expected) << "ribbon " << i;
  }
  for (int expected : {0, 1, 0}) {
    level.controller->ChangeBackground();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(level.backgrounds[i]->activeSelf(), i == expected);
  }
}

TEST_F(HudFixture, StarsStayLitAndNegativeCountsLightNone) {
  StartLevel();
  level.controller->SetStarNumber(-1);
  level.controller->SetStarNumber(0);
  EXPECT_EQ(level.LitStars(), 0);
  level.controller->SetStarNumber(3);
  // Stars are only ever switched on, so asking for two after three leaves all three lit.
  level.controller->SetStarNumber(2);
  EXPECT_EQ(level.LitStars(), 3);
  level.controller->SetStarNumber(50);  // more than there are: all of them, no more
  EXPECT_EQ(level.LitStars(), 3);
}

// Each mode has to hide the other's objects as well as show its own, so both groups are checked
// after each change.
TEST_F(HudFixture, GoldAndGemModesSwapTheirObjects) {
  StartLevel();
  level.controller->ChangeToGem();
  EXPECT_FALSE(level.goldObjects[0]->activeSelf());
  EXPECT_TRUE(level.gemObjects[0]->activeSelf());
  level.controller->ChangeToGold();
  EXPECT_TRUE(level.goldObjects[0]->activeSelf());
  EXPECT_FALSE(level.gemObjects[0]->activeSelf());
}

TEST_F(HudFixture, FinishLineHidesThePreviewPicture) {
  StartLevel();
  Frames(1);
  // Raising the event directly spares a run to the finish. The picture must be hidden by the time
  // the call returns, as no frame follows.
  level.player->OnFinishLine.Raise();
  EXPECT_FALSE(level.endingImage->object().activeSelf());
}

}  // namespace
