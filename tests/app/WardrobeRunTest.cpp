// The worn outfit on the run, through the shipped content: bought and worn on the
// wardrobe screen before the first level, it is the runner's look at the start; the
// ending preview's outfits set the slots they name over it, and the next level starts
// in the worn outfit again.
#include <gtest/gtest.h>

#include "app/headless/Autopilot.h"
#include "app/frontend/GameSession.h"
#include "app/headless/LevelRunner.h"
#include "app/headless/WardrobeSteps.h"
#include "core/Wardrobe.h"
#include "engine/anim/CharacterCustomization.h"
#include "engine/device/KeyValueStore.h"
#include "runner/Player.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::ClothingSlot;

const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

engine::CharacterCustomization& RunnerClothes() {
  Player* runner = Player::Instance();
  EXPECT_NE(runner, nullptr);
  return *runner->object().GetComponent<engine::CharacterCustomization>();
}

TEST(WardrobeRunTest, TheWornOutfitStartsEveryLevelUnderThePreviewsOutfits) {
  testing_support::TempFolder data;
  ledgerdash::GameSession session({.contentFolder = kContent, .dataFolder = data.path()});
  session.engine().keyValueStore().SetInt(Larkspan::Wardrobe::kGoldKey, 30000);
  std::string error;
  ASSERT_TRUE(session.Boot(error)) << error;
  ASSERT_TRUE(session.RunUntilLevelLoaded(60 * 60));
  // Today's look before anything is bought: blue shirt, dark pants, no hat.
  session.RunUntil([] { return false; }, 5);
  EXPECT_EQ(RunnerClothes().Element(ClothingSlot::Hat), -1);
  EXPECT_EQ(RunnerClothes().Element(ClothingSlot::Shirt), 1);

  const auto steps = ledgerdash::ParseWardrobeSteps("buy:topHat,wear:topHat,buy:jeans,wear:jeans,buy:crown", error);
  ASSERT_TRUE(ledgerdash::RunWardrobeSteps(session, steps, error)) << error;
  const Larkspan::Wardrobe* wardrobe = Larkspan::Wardrobe::Current();
  ASSERT_NE(wardrobe, nullptr);
  EXPECT_TRUE(wardrobe->Owns("topHat"));
  EXPECT_FALSE(wardrobe->Owns("crown"));  // 50,000: more than is left
  EXPECT_EQ(wardrobe->Gold(), 30000 - 18000 - 4000);
  EXPECT_EQ(RunnerClothes().Element(ClothingSlot::Hat), 4);
  EXPECT_EQ(RunnerClothes().Element(ClothingSlot::Pants), 1);

  // Into debt: the preview's fight outfit takes the hat and the shirt, the jeans stay.
  ledgerdash::LevelRunner runner(session);
  const auto pilot = ledgerdash::MakeAutopilot("seek-debt");
  const auto outcome =
      runner.PlayLevel(1, *pilot, ledgerdash::CollectChoice::None, error, ledgerdash::AfterLevel::Stop);
  ASSERT_TRUE(outcome) << error;
  ASSERT_LT(outcome->balance, 0);
  EXPECT_NE(RunnerClothes().Element(ClothingSlot::Hat), 4);
  EXPECT_EQ(RunnerClothes().Element(ClothingSlot::Pants), 1);

  session.RunUntil([] { return false; }, 60 * 4);
  ASSERT_TRUE(runner.Tap("TryAgainButtonTapped", error)) << error;
  ASSERT_TRUE(session.RunUntilLevelLoaded(60 * 60));
  session.RunUntil([] { return false; }, 5);
  EXPECT_EQ(RunnerClothes().Element(ClothingSlot::Hat), 4);
  EXPECT_EQ(RunnerClothes().Element(ClothingSlot::Shirt), 1);
  EXPECT_EQ(RunnerClothes().Element(ClothingSlot::Pants), 1);
}

}  // namespace
