// The money icon's start, and the references the money feedback cannot work without.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/AssetStreaming.h"
#include "engine/reflect/ContentError.h"
#include "tests/hud/HudLevel.h"
#include "tests/support/ContentSupport.h"

namespace {

using testing_support::HudFixture;
using testing_support::HudLevel;
using Access = EndScreenControllerTestAccess;

// The live copies of the money icon (the template itself is hidden).
std::vector<engine::Object*> MoneyIcons(const HudLevel& level) {
  std::vector<engine::Object*> icons;
  for (const auto& object : level.scene->objects()) {
    if (object->IsAlive() && object->name() == "MoneyIcon" && object->activeInHierarchy())
      icons.push_back(object.get());
  }
  return icons;
}

TEST_F(HudFixture, TheMoneyIconStartsWhereThePickupIsOnTheScreen) {
  StartLevel();
  const engine::Vec3 places[] = {{-2, 0, 4}, {2.5f, 1, 8}};
  for (const engine::Vec3& place : places) {
    const engine::Vec3 expected = level.camera->WorldToScreenPoint(place);
    level.controller->MoneyCollected(100, place);
    const std::vector<engine::Object*> icons = MoneyIcons(level);
    ASSERT_FALSE(icons.empty());
    const engine::Vec3 at = icons.back()->transform().position();
    EXPECT_NEAR(at.x, expected.x, 0.5f) << place.x;
    EXPECT_NEAR(at.y, expected.y, 0.5f) << place.x;
  }
}

// A level built in code may leave them out: the money still counts.
TEST_F(HudFixture, WithoutTheIconTemplatesTheMoneyStillCounts) {
  StartLevel();
  level.controller->moneyIcon = nullptr;
  level.controller->goldIcon = nullptr;
  level.controller->MoneyCollected(40, {0, 0, 5});
  Seconds(0.5f);
  EXPECT_EQ(Access::CountTotal(*level.controller), 40);
  level.controller->CollectButtonTapped();
  Seconds(1);
  EXPECT_EQ(StoredGold(), 80);
}

TEST_F(HudFixture, WithoutTheGoldCounterTheRewardIsStillCredited) {
  StartLevel();
  level.controller->goldStat = nullptr;
  level.controller->GoldCollectedThisLevel(7);
  Tap(HudLevel::kCollect);  // where the burst starts
  level.controller->CollectButtonTapped();
  Seconds(2);
  EXPECT_EQ(StoredGold(), 7);
}

// In content the three are required: leaving one out is a load error naming the file
// and the object, before anything runs.
class EndScreenContent : public testing_support::EngineFixture {};

TEST_F(EndScreenContent, TheMoneyFeedbacksReferencesAreRequired) {
  testing_support::TempContent content;
  for (const std::string field : {"moneyIcon", "goldIcon", "goldStat"}) {
    std::string fields = R"("moneyIcon": "icon", "goldIcon": "icon", "goldStat": "icon")";
    const std::string named = "\"" + field + "\": \"icon\"";
    fields.replace(fields.find(named), named.size(), "\"" + field + "\": null");
    content.Write("Scenes/Hud", R"({"kind": "scene", "objects": [
      {"name": "Icon", "id": "icon", "components": [{"type": "Image"}]},
      {"name": "End Screen", "components": [{"type": "EndScreenController", "fields": {)" +
                                    fields + "}}]}]}");
    try {
      (void)engine::AssetStreaming::Current().BuildSceneNow("Scenes/Hud");
      ADD_FAILURE() << field << " left out, and the scene loaded";
    } catch (const engine::ContentError& e) {
      EXPECT_EQ(std::string(e.what()),
                R"(Scenes/Hud.json: object "End Screen": component "EndScreenController": field ")" + field +
                    "\" is required");
    }
  }
}

}  // namespace
