// The ending ranges and the HUD's preview picture and outfit.
#include <gtest/gtest.h>

#include <memory>

#include "tests/hud/HudLevel.h"

namespace {

using testing_support::HudFixture;

// Gives entry i the picture key "Pictures/Ending" plus i and hat i, so a test can tell from either
// which range was chosen. OnEnable comes last because GetIndex searches the ranges built there,
// not the list filled here.
std::shared_ptr<PossibleEnding> Ranges(std::vector<MinMax> ranges, MinMax clamp) {
  auto ending = std::make_shared<PossibleEnding>();
  ending->clampMinMax = clamp;
  int i = 0;
  for (const MinMax& range : ranges) {
    MinMaxWithIcon entry;
    entry.min = range.min;
    entry.max = range.max;
    auto picture = std::make_shared<engine::ui::PictureData>();
    picture->key = "Pictures/Ending" + std::to_string(i);
    entry.sprite = engine::ui::Picture(picture);
    entry.outfit = {Outfit{engine::ClothingSlot::Hat, i}};
    ending->minMaxWithIcons.push_back(entry);
    ++i;
  }
  ending->OnEnable();
  return ending;
}

struct IndexCase {
  float money;
  int index;
};

class GetIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(GetIndexTest, ClampsThenFindsTheFirstRangeHoldingTheMoney) {
  const auto ending = Ranges({{-50000, 0}, {0, 50000}}, {-50000, 50000});
  EXPECT_EQ(ending->GetIndex(GetParam().money), GetParam().index);
}

// A range leaves out its lower end and includes its upper one: 0 belongs to the first range and
// 0.01 to the second. 90000 is clamped to 50000, the included end of range 1, while -60000 is
// clamped to -50000, the excluded end of range 0, and so finds nothing and gives -1.
INSTANTIATE_TEST_SUITE_P(Ranges, GetIndexTest,
                         ::testing::Values(IndexCase{0, 0}, IndexCase{0.01f, 1}, IndexCase{-0.01f, 0},
                                           IndexCase{50000, 1}, IndexCase{90000, 1}, IndexCase{-49999, 0},
                                           IndexCase{-60000, -1}, IndexCase{-50000, -1}));

TEST(PossibleEndingTest, OverlappingRangesTheEarlierWins) {
  const auto ending = Ranges({{0, 100}, {50, 200}}, {-1000, 1000});
  EXPECT_EQ(ending->GetIndex(75), 0);
  EXPECT_EQ(ending->GetIndex(150), 1);
}

TEST(PossibleEndingTest, RangesAreRebuiltOnlyWhenEnabled) {
  auto ending = Ranges({{0, 100}}, {-1000, 1000});
  ending->minMaxWithIcons.clear();
  EXPECT_EQ(ending->GetIndex(50), 0);
  ending->OnEnable();
  EXPECT_EQ(ending->GetIndex(50), -1);
}

TEST(PossibleEndingTest, EntryOutsideTheListIsEmpty) {
  const auto ending = Ranges({{0, 100}}, {-1000, 1000});
  EXPECT_EQ(ending->GetTextureByIndex(0).first.key(), "Pictures/Ending0");
  // Below the list, one past its end and far beyond it.
  for (int index : {-1, 1, 99}) {
    const auto [picture, outfit] = ending->GetTextureByIndex(index);
    EXPECT_TRUE(picture.empty());
    EXPECT_TRUE(outfit.empty());
  }
  EXPECT_TRUE(PossibleEnding::IsInRange({0, 100}, 100));
  EXPECT_FALSE(PossibleEnding::IsInRange({0, 100}, 0));
}

class PreviewTest : public HudFixture {
 protected:
  // Range 0 is (-1000, 0], range 1 is (0, 1000] and range 2 is (1000, 5000]. StartLevel's own
  // frame runs with a balance of 0 and so records range 0; a balance such as -500 then stays in
  // that range.
  void Start(float money) {
    StartLevel(1, Ranges({{-1000, 0}, {0, 1000}, {1000, 5000}}, {-1000, 5000}));
    SetMoney(money);
    Frames(1);
  }
  [[nodiscard]] float Scale() const { return level.endingImage->transform().localScale().x; }
  [[nodiscard]] int Hat() const { return level.clothes->Element(engine::ClothingSlot::Hat); }
};

TEST_F(PreviewTest, TheFirstFrameRangeIsRecordedNotShown) {
  // The 500 is passed as start money instead of through SetMoney, since the range is recorded in
  // the frame that StartLevel itself runs.
  StartLevel(1, Ranges({{-1000, 0}, {0, 1000}, {1000, 5000}}, {-1000, 5000}), 500);
  EXPECT_EQ(EndScreenControllerTestAccess::EndingIndex(*level.controller), 1);
  Seconds(1);
  EXPECT_TRUE(level.endingImage->sprite.empty());
  EXPECT_EQ(Hat(), -1);
  EXPECT_FLOAT_EQ(Scale(), 0);
}

TEST_F(PreviewTest, MoneyThatStaysInOneRangeShowsNothing) {
  Start(-500);
  Seconds(5);
  EXPECT_TRUE(level.endingImage->sprite.empty());
  EXPECT_EQ(Hat(), -1);
  EXPECT_FLOAT_EQ(Scale(), 0);
}

TEST_F(PreviewTest, AnotherRangeFlashesItsPictureForThreeSeconds) {
  Start(-500);
  SetMoney(2000);  // range 2
  Frames(1);
  EXPECT_EQ(level.endingImage->sprite.key(), "Pictures/Ending2");
  EXPECT_EQ(Hat(), 2);  // at once
  // The scale is checked at 0.65 s, after the pop-in, at 2.55 s, just before the pop-out begins,
  // and at 3.05 s, when it is over.
  Seconds(0.65f);
  EXPECT_NEAR(Scale(), 1, 1e-3);
  Seconds(1.9f);  // held until 2.6 s
  EXPECT_NEAR(Scale(), 1, 1e-3);
  Seconds(0.5f);
  EXPECT_NEAR(Scale(), 0, 1e-3);
  EXPECT_FALSE(level.heartBeatScale->IsPlaying());
}

TEST_F(PreviewTest, BackToRangeZeroPopsInAndPulses) {
  StartLevel(1, Ranges({{-1000, 0}, {0, 1000}}, {-1000, 1000}));
  SetMoney(-500);
  Frames(1);
  SetMoney(500);  // range 1: the flash starts
  Frames(1);
  Seconds(1);
  SetMoney(-200);  // range 0 before the flash ends
  Frames(1);
  EXPECT_EQ(level.endingImage->sprite.key(), "Pictures/Ending0");
  EXPECT_EQ(Hat(), 0);
  Seconds(0.7f);
  EXPECT_GT(Scale(), 0.9f);  // popped in, now pulsing
  EXPECT_TRUE(level.heartBeatScale->IsPlaying());
  // This ends 3.7 s after the return to range 0 and 4.7 s after the flash began, so a pop-out left
  // over from either would have shown by now.
  Seconds(3);
  EXPECT_GT(Scale(), 0.9f);  // no pop-out: range 0 stays on screen
}

TEST_F(PreviewTest, MoneyOutsideEveryRangeClearsThePictureAndKeepsTheOutfit) {
  StartLevel(1, Ranges({{0, 1000}}, {-1000, 1000}));
  SetMoney(500);
  Frames(1);
  EXPECT_EQ(EndScreenControllerTestAccess::EndingIndex(*level.controller), 0);
  // -500 lies within the clamp limits but in no range, so clamping does not pull it back to an end
  // of the range.
  SetMoney(-500);
  Frames(1);
  EXPECT_EQ(EndScreenControllerTestAccess::EndingIndex(*level.controller), -1);
  EXPECT_TRUE(level.endingImage->sprite.empty());
  EXPECT_EQ(Hat(), -1);
}

}  // namespace
