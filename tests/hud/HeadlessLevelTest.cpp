// A level played headless from the tap to the next level: the end screen's texts and
// stars, a collect that stores the gold total, and the next level's scene (streamed
// from content, with its controls bound by name) reading that total.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/content/AssetStreaming.h"
#include "engine/ui/Text.h"
#include "core/SceneData.h"
#include "tests/hud/HudLevel.h"
#include "tests/scenes/SceneFlowFixture.h"
#include "tests/support/TestPictures.h"

namespace {

using testing_support::HudLevel;

// Both ways to name a button's target appear here: Tap gives an object with id and type, Bonus
// gives the bare id, and both must reach the same controller. moneyIcon, goldIcon and goldStat
// have to be set or the scene fails to load. The positions of Tap and Bonus are the points the
// test taps later.
constexpr const char* kNextLevel = R"({"kind": "scene", "objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "EndScreen", "id": "controller", "components": [{"type": "EndScreenController", "fields": {
      "levelText": "level", "totalValueText": "total", "countText": "count", "tapToStartButton": "tap",
      "possibleEnding": "Endings/Default", "winText": "WELL DONE",
      "moneyIcon": "icon", "goldIcon": "icon", "goldStat": "total"}}]},
    {"name": "Icon", "id": "icon", "active": false, "components": [{"type": "RectPlacement"}, {"type": "Image"}]},
    {"name": "Level", "id": "level", "position": [540, 1800, 0], "components": [{"type": "RectPlacement"}, {"type": "Text"}]},
    {"name": "Total", "id": "total", "position": [980, 1850, 0], "components": [{"type": "RectPlacement"}, {"type": "Text"}]},
    {"name": "Count", "id": "count", "position": [540, 1200, 0], "components": [{"type": "RectPlacement"}, {"type": "Text"}]},
    {"name": "Tap", "id": "tap", "position": [540, 300, 0], "components": [
      {"type": "RectPlacement", "fields": {"sizeDelta": [1080, 600]}},
      {"type": "Button", "fields": {"target": {"object": "controller", "type": "EndScreenController"}, "method": "TappedToStart"}}]},
    {"name": "Bonus", "id": "bonus", "position": [540, 1000, 0], "components": [
      {"type": "RectPlacement", "fields": {"sizeDelta": [200, 100]}},
      {"type": "Button", "fields": {"target": "controller", "method": "GoldCollectedThisLevel", "hasArgument": true, "argument": 5}}]}]}]})";

// The two ranges meet at 0, so a balance of -10 falls in the first, index 0, which carries a
// picture and one outfit entry. Part type 0 with index 1 reads back as the hat slot with index 1.
// The second range has a null sprite, so the asset must also load with a picture left out.
constexpr const char* kEndings = R"({"kind": "asset", "type": "PossibleEnding", "fields": {
  "clampMinMax": {"min": -1000, "max": 1000},
  "minMaxWithIcons": [
    {"min": -1000, "max": 0, "sprite": "Pictures/Poor", "outfit": [{"partType": 0, "index": 1}]},
    {"min": 0, "max": 1000, "sprite": null}]}})";

class HeadlessLevelTest : public testing_support::SceneFlowFixture {
 protected:
  // Both events are given before the frame runs; without Frames(1) a check right after the tap
  // would still see the old state.
  void Tap(engine::Vec2 at) {
    engine.input().Press(0, at);
    engine.input().Release(0, at);
    Frames(1);
  }
  // Counts 60 frames to a second and rounds to the nearest, since the cast alone would drop a
  // frame whenever the product lands just under a whole number.
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  void WritePicture(const std::string& key) { testing_support::WriteTestPicture(content.root(), key, 4, 4); }
};

// The amounts build on each other: pickups of 60 and 40 lift the total from 0 to 100, and the
// collect adds the same 100 again as the reward, so 200 is stored and then shown by the next
// scene.
TEST_F(HeadlessLevelTest, PlayedToTheEndThenCollectedAndTheNextSceneReadsTheGold) {
  WriteCatalogue({{"Scenes/Level1", kDefault}, {"Scenes/Level2", kDefault}}, "");
  content.Write("Scenes/Level2", kNextLevel);
  content.Write("Endings/Default", kEndings);
  WritePicture("Pictures/Poor");
  StartGame();
  Frames(5);  // the catalogue loads

  // Level 1, built in code, as the loader would have opened it.
  HudLevel level = testing_support::BuildHudLevel(engine.world(), nullptr, 0);
  Larkspan::SceneHandler::LevelLoadedAndActivated().Raise(Larkspan::MakeSceneData("Scenes/Level1", kDefault));
  Frames(1);
  EXPECT_EQ(level.levelText->text, "LEVEL 1");
  Tap(HudLevel::kTapToStart);
  EXPECT_TRUE(level.inLevelUI->activeSelf());

  // The run: two pickups and a balance above zero.
  level.controller->MoneyCollected(60, {0, 1, 10});
  // The runner's balance and the controller's count are separate values, so the test moves both by
  // the same amount.
  PlayerTestAccess::SetMoney(*level.player, 60);
  Seconds(0.2f);
  level.controller->MoneyCollected(40, {1, 1, 20});
  PlayerTestAccess::SetMoney(*level.player, 100);
  Seconds(1);
  EXPECT_EQ(level.debtText->text, "$+100");
  EXPECT_EQ(level.totalValueText->text, "100");

  // The finish: the runner's ending reports a win.
  level.player->OnFinishLine.Raise();
  level.controller->LevelCompleted(true);
  Seconds(3.1f);
  EXPECT_EQ(level.endText->text, "YOU WIN");
  EXPECT_EQ(level.LitStars(), 3);
  EXPECT_EQ(level.countText->text, "$100");
  EXPECT_TRUE(level.winButton->activeSelf());
  EXPECT_FALSE(level.loseButton->activeSelf());
  // An ASSERT, because the next lines index the first record.
  ASSERT_EQ(Traced("endscreen").size(), 1u);
  EXPECT_EQ(Traced("endscreen")[0]["title"], "YOU WIN");
  EXPECT_EQ(Traced("endscreen")[0]["stars"], 3);

  // Collect: a burst of ten icons; the total is stored once they arrive.
  Tap(HudLevel::kCollect);
  EXPECT_EQ(level.RewardIcons(), 10);
  Seconds(1.6f);
  EXPECT_EQ(engine.keyValueStore().GetInt("Gold", 0), 200);
  ASSERT_FALSE(Traced("gold").empty());
  EXPECT_EQ(Traced("gold").back()["total"], 200);

  // Next: the saved level number was raised by the win; its scene streams in.
  EndScreenController* first = level.controller;
  Tap(HudLevel::kNext);
  // There may be no controller between the two scenes, so the predicate tests for null before
  // comparing. The ASSERT ends the test if no new one appears, since the instance is dereferenced
  // next.
  ASSERT_TRUE(engine.RunUntil(
      [&] { return EndScreenController::Instance() && EndScreenController::Instance() != first; }, 600, kStep));
  EndScreenController& next = *EndScreenController::Instance();
  EXPECT_EQ(next.levelText->text, "LEVEL 2");
  EXPECT_EQ(next.totalValueText->text, "200");
  EXPECT_EQ(next.winText, "WELL DONE");

  // Its controls are bound by name; one passes an int.
  Frames(2);
  // Hits Bonus, whose stored argument 5 goes to GoldCollectedThisLevel and from there into the
  // count text.
  Tap({540, 1000});
  EXPECT_EQ(next.countText->text, "5");
  Tap({540, 300});
  EXPECT_EQ(Traced("state").back()["state"], "Started");

  // Its ending ranges were loaded by key, pictures and outfits included.
  ASSERT_NE(next.possibleEnding.get(), nullptr) << next.possibleEnding.error();
  EXPECT_EQ(next.possibleEnding->GetIndex(-10), 0);
  EXPECT_EQ(next.possibleEnding->GetTextureByIndex(0).first.width(), 4);
  EXPECT_EQ(next.possibleEnding->GetTextureByIndex(0).second, (std::vector<Outfit>{{engine::ClothingSlot::Hat, 1}}));
}

TEST_F(HeadlessLevelTest, WithoutACollectTheNextSceneReadsTheOldGold) {
  WriteCatalogue({{"Scenes/Level1", kDefault}, {"Scenes/Level2", kDefault}}, "");
  content.Write("Scenes/Level2", kNextLevel);
  content.Write("Endings/Default", kEndings);
  WritePicture("Pictures/Poor");
  StartGame();
  // Stored before the level is built, so that the controller starts from 30; the pickup of 70 then
  // shows 100.
  engine.keyValueStore().SetInt("Gold", 30);
  Frames(5);
  HudLevel level = testing_support::BuildHudLevel(engine.world());
  Larkspan::SceneHandler::LevelLoadedAndActivated().Raise(Larkspan::MakeSceneData("Scenes/Level1", kDefault));
  Frames(1);
  Tap(HudLevel::kTapToStart);
  level.controller->MoneyCollected(70, {0, 1, 10});
  Seconds(1);
  EXPECT_EQ(level.totalValueText->text, "100");
  level.controller->LevelCompleted(true);
  Seconds(3.1f);
  Tap(HudLevel::kNext);
  EndScreenController* first = level.controller;
  ASSERT_TRUE(engine.RunUntil(
      [&] { return EndScreenController::Instance() && EndScreenController::Instance() != first; }, 600, kStep));
  // 30 and not 100: the pickup raised the shown total, but without a collect nothing was written
  // to the store.
  EXPECT_EQ(EndScreenController::Instance()->totalValueText->text, "30");
}

}  // namespace
