// Money feedback and the reward collection: icons, count-ups and the stored gold.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/Tweens.h"
#include "tests/hud/HudLevel.h"

namespace {

using testing_support::HudFixture;
using testing_support::HudLevel;
using Access = EndScreenControllerTestAccess;

class RewardFixture : public HudFixture {
 protected:
  // A level whose controller starts from `gold` in the store.
  void StartWithGold(std::int32_t gold) {
    StartLevel();
    // A negative amount means that no entry is written, so the store has no gold key at all.
    if (gold >= 0) {
      engine.keyValueStore().SetInt("Gold", gold);
      // StartLevel has already started the controller with the old store. Switching it off and on
      // makes it read the new amount; without this the totals would not start from `gold`.
      level.controller->SetEnabled(false);
      level.controller->SetEnabled(true);
    }
    // The finger's last touch is where a collect burst starts.
    engine.input().Press(0, HudLevel::kCollect);
    engine.input().Release(0, HudLevel::kCollect);
    Frames(1);
  }
  [[nodiscard]] bool HasStoredGold() { return engine.keyValueStore().HasKey("Gold"); }
};

// One row of the collect test. `icons` follows the reward up to a limit, 10 for a plain collect
// and 20 for a doubled one, while `added` is always the full reward: 37 gives 10 icons but adds
// 37, and a doubled 12 gives 20 icons and adds 24.
struct CollectCase {
  const char* name;
  bool doubled;
  std::int32_t levelCount;
  int icons;
  std::int32_t added;
};

class CollectTest : public RewardFixture, public ::testing::WithParamInterface<CollectCase> {};

TEST_P(CollectTest, BurstOfIconsThenTheTotalRisesByTheReward) {
  const CollectCase& c = GetParam();
  StartWithGold(1000);
  level.controller->GoldCollectedThisLevel(c.levelCount);
  EXPECT_EQ(level.countText->text, std::to_string(c.levelCount));
  if (c.doubled) {
    level.controller->DoubleCollectButtonTapped();
  } else {
    level.controller->CollectButtonTapped();
  }
  // Stops here on a wrong count, because the loop below reaches the children by index.
  ASSERT_EQ(level.RewardIcons(), c.icons);
  // Evenly spaced counterclockwise on a circle around the finger, starting straight up.
  const float step = glm::radians(360.0f / static_cast<float>(c.icons));
  for (int i = 0; i < c.icons; ++i) {
    const engine::Transform& icon = level.controller->transform().child(static_cast<std::size_t>(i));
    const engine::Vec3 d = icon.rotation() * engine::Vec3(0, 1, 0);
    EXPECT_NEAR(d.x, -std::sin(step * static_cast<float>(i)), 1e-4) << "icon " << i;
    EXPECT_NEAR(d.y, std::cos(step * static_cast<float>(i)), 1e-4) << "icon " << i;
  }
  Seconds(0.3f);
  const engine::Vec3 out = level.controller->transform().child(0).position();
  // Accepts 55 to 145 pixels from the finger.
  EXPECT_NEAR(glm::length(engine::Vec2(out) - HudLevel::kCollect), 100, 45);  // on the circle, jittered

  Seconds(2);
  EXPECT_EQ(level.RewardIcons(), 0);
  // Doubling changes the level count itself, so 12 becomes 24, and the total then rises by that
  // new count.
  EXPECT_EQ(Access::CountLevel(*level.controller), c.doubled ? 2 * c.levelCount : c.levelCount);
  EXPECT_EQ(Access::CountTotal(*level.controller), 1000 + c.added);
  EXPECT_EQ(StoredGold(), 1000 + c.added);
  EXPECT_EQ(level.totalValueText->text, std::to_string(1000 + c.added));

  // Either button again: used up.
  level.controller->CollectButtonTapped();
  level.controller->DoubleCollectButtonTapped();
  EXPECT_EQ(level.RewardIcons(), 0);
  Seconds(2);
  EXPECT_EQ(StoredGold(), 1000 + c.added);
}

INSTANTIATE_TEST_SUITE_P(Cases, CollectTest,
                         ::testing::Values(CollectCase{"Plain7", false, 7, 7, 7},
                                           CollectCase{"Plain37", false, 37, 10, 37},
                                           CollectCase{"Double12", true, 12, 20, 24},
                                           CollectCase{"Double8", true, 8, 16, 16}),
                         [](const auto& info) { return info.param.name; });

// Collecting with a count of 0 still uses up the one collect, so the 5 added afterwards cannot be
// claimed. The store must not even gain a key, which is why the start amount is negative.
TEST_F(RewardFixture, CollectOfNothingStoresNothingAndIsUsedUp) {
  StartWithGold(-1);
  level.controller->CollectButtonTapped();
  EXPECT_EQ(level.RewardIcons(), 0);
  EXPECT_TRUE(Access::GoldCollected(*level.controller));
  level.controller->GoldCollectedThisLevel(5);
  level.controller->DoubleCollectButtonTapped();
  Seconds(2);
  EXPECT_EQ(level.RewardIcons(), 0);
  EXPECT_FALSE(HasStoredGold());
}

TEST_F(RewardFixture, GemModeUsesTheGemIconAndFliesToTheGemCounter) {
  StartWithGold(0);
  level.gemIcon->object().SetActive(true);
  level.gemIcon->color = engine::Color::Green();
  level.gemStat->SetActive(true);
  level.controller->GoldCollectedThisLevel(3);
  level.controller->CollectButtonTapped();
  ASSERT_EQ(level.RewardIcons(), 3);
  EXPECT_EQ(level.controller->transform().child(0).object().GetComponent<engine::ui::Image>()->color,
            engine::Color::Green());
  // 0.98 seconds is 58.8 frames and rounds to 59. The icons have to be near their goal but not yet
  // there, since an arrived icon is removed and child 0 would be gone.
  Seconds(0.98f);  // the burst, then most of the flight
  const engine::Vec3 near = level.controller->transform().child(0).position();
  EXPECT_LT(glm::distance(near, level.gemStat->transform().position()),
            glm::distance(near, level.goldStat->transform().position()));
  Seconds(1);
  EXPECT_EQ(StoredGold(), 3);
}

TEST_F(RewardFixture, PickupsCountUpAndALateArrivalFinishesTheEarlierCount) {
  StartWithGold(1000);
  const engine::Vec3 where(0, 0, 10);
  level.controller->MoneyCollected(100, where);
  // The level count rises at once, while the total waits for the icon to arrive and the count-up
  // to end.
  EXPECT_EQ(Access::CountLevel(*level.controller), 100);
  Seconds(0.1f);
  level.controller->MoneyCollected(100, where);
  // The first icon is now 0.55 seconds old and the second 0.45, so the arrival lies between these
  // ages. The next 0.1 seconds bring the second to 0.55.
  Seconds(0.45f);  // the first icon has arrived, the second not yet
  const int during = std::stoi(level.totalValueText->text);
  EXPECT_GT(during, 1000);
  EXPECT_LT(during, 1100);
  EXPECT_EQ(Access::CountTotal(*level.controller), 1000);  // only an ended count changes the total
  Seconds(0.1f);                                           // the second arrives
  // The second arrival ends the first count early at its full 1100 before starting its own, so no
  // part of the first pickup is lost.
  EXPECT_GE(std::stoi(level.totalValueText->text), 1100);
  EXPECT_EQ(Access::CountTotal(*level.controller), 1100);
  Seconds(1);
  EXPECT_EQ(level.totalValueText->text, "1200");
  EXPECT_EQ(Access::CountTotal(*level.controller), 1200);
  EXPECT_EQ(Access::CountLevel(*level.controller), 200);
  EXPECT_EQ(StoredGold(), 1000);  // pickups are not stored
  // Each icon lives a second.
  int icons = 0;
  for (const auto& object : level.scene->objects()) icons += object->IsAlive() && object->name() == "MoneyIcon" ? 1 : 0;
  EXPECT_EQ(icons, 1);  // the template only
}

// The 50 picked up counts twice: 1000 + 50 from the pickups is the raised total, and the reward of
// 50 on top makes 1100.
TEST_F(RewardFixture, CollectAfterPickupsStoresTheRaisedTotalPlusTheReward) {
  StartWithGold(1000);
  level.controller->MoneyCollected(30, {0, 0, 10});
  level.controller->MoneyCollected(20, {0, 0, 10});
  Seconds(1);
  EXPECT_EQ(Access::CountTotal(*level.controller), 1050);
  level.controller->CollectButtonTapped();
  Seconds(2);
  EXPECT_EQ(StoredGold(), 1100);
}

TEST_F(RewardFixture, LeavingWhileRewardsFlyStillStoresTheFullReward) {
  StartWithGold(1000);
  level.controller->GoldCollectedThisLevel(7);
  level.controller->CollectButtonTapped();
  Seconds(0.6f);  // burst over, icons in flight
  level.controller->NextButtonTapped();
  // All 7 are still there because their flight was stopped, yet the reward is credited in full:
  // once the burst is over, it no longer depends on the icons arriving.
  EXPECT_EQ(level.RewardIcons(), 7);  // killed where they stood, not arrived
  Seconds(1);
  EXPECT_EQ(StoredGold(), 1007);
  EXPECT_EQ(Access::CountTotal(*level.controller), 1007);
}

TEST_F(RewardFixture, LeavingDuringTheBurstCreditsNothing) {
  StartWithGold(1000);
  level.controller->GoldCollectedThisLevel(7);
  level.controller->CollectButtonTapped();
  // Still within the burst, unlike the 0.6 seconds in the test above; leaving this early drops the
  // reward.
  Seconds(0.2f);
  level.controller->TryAgainButtonTapped();
  Seconds(2);
  EXPECT_EQ(StoredGold(), 1000);
  level.controller->CollectButtonTapped();  // used up
  // These are the icons of the first burst. A second burst would have raised the number to 14.
  EXPECT_EQ(level.RewardIcons(), 7);
}

TEST_F(RewardFixture, ACountUpCutShortStillStoresItsResult) {
  StartWithGold(1000);
  level.controller->GoldCollectedThisLevel(7);
  level.controller->CollectButtonTapped();
  Seconds(1.0f + 0.1f);  // arrived; the total counts up
  // Ends the count-up before it reaches its last value; the total must still jump to 1007 and be
  // stored.
  engine::tween::KillAll();
  EXPECT_EQ(StoredGold(), 1007);
  EXPECT_EQ(Access::CountTotal(*level.controller), 1007);
}

}  // namespace
