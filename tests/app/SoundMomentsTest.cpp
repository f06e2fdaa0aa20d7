// The sounds of a shipped level heard where the player sees their moments: a tick for
// every step climbed, a blow for every punch of the fight, the stars' chimes with the
// end card that shows them, a sting for a lost level.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "tests/support/EngineFixture.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

// The trace of one play of the first tutorial (one flight of stairs) with an autopilot.
std::vector<nlohmann::json> PlayTutorial(const std::string& autopilot) {
  const testing_support::TempFolder data;
  std::ostringstream trace;
  {
    ledgerdash::GameSession session(
        {.contentFolder = kContent, .dataFolder = data.path(), .trace = &trace, .scene = "Scenes/Tutorial1"});
    std::string error;
    EXPECT_TRUE(session.Boot(error)) << error;
    EXPECT_TRUE(session.RunUntilLevelLoaded(60 * 60));
    ledgerdash::LevelRunner runner(session);
    const auto pilot = ledgerdash::MakeAutopilot(autopilot);
    EXPECT_TRUE(runner.PlayLevel(1, *pilot, ledgerdash::CollectChoice::None, error, ledgerdash::AfterLevel::Stop))
        << error;
    // On to the end card and a while past it.
    session.RunUntil([] { return false; }, 60 * 5);
  }
  std::vector<nlohmann::json> records;
  std::istringstream lines(trace.str());
  for (std::string line; std::getline(lines, line);) records.push_back(nlohmann::json::parse(line));
  return records;
}

std::vector<nlohmann::json> Sounds(const std::vector<nlohmann::json>& records, const std::string& name) {
  std::vector<nlohmann::json> found;
  for (const auto& r : records) {
    if (r["kind"] == "sound" && r["name"] == name) found.push_back(r);
  }
  return found;
}

const nlohmann::json* First(const std::vector<nlohmann::json>& records, const std::string& kind) {
  for (const auto& r : records) {
    if (r["kind"] == kind) return &r;
  }
  return nullptr;
}

TEST(SoundMomentsTest, AWonLevelTicksEveryStepAndChimesItsStarsWithTheEndCard) {
  const auto records = PlayTutorial("seek-money");
  // The flight's look has thirteen steps and a landing, 0.385 high each.
  EXPECT_GE(Sounds(records, "Step").size(), 13u);
  EXPECT_LE(Sounds(records, "Step").size(), 16u);

  const nlohmann::json* card = First(records, "endscreen");
  ASSERT_NE(card, nullptr);
  const auto stars = Sounds(records, "Star");
  ASSERT_EQ(stars.size(), static_cast<std::size_t>((*card)["stars"].get<int>()));
  ASSERT_EQ(stars.size(), 3u);
  for (const auto& star : stars) EXPECT_EQ(star["frame"], (*card)["frame"]) << star.dump();
  EXPECT_TRUE(Sounds(records, "Lose").empty());
  EXPECT_TRUE(Sounds(records, "Blow").empty());
}

TEST(SoundMomentsTest, TheTapToStartIsHeardOnceAsTheStartWithoutAClick) {
  const auto records = PlayTutorial("stay");
  const auto taps = Sounds(records, "TapToStart");
  ASSERT_EQ(taps.size(), 1u);
  // No button but the tap to start is pressed before the card.
  EXPECT_TRUE(Sounds(records, "Click").empty());
}

TEST(SoundMomentsTest, TheFightIsHeardBlowByBlowUntilTheCardAndALostLevelHasItsSting) {
  const auto records = PlayTutorial("stay");
  const auto blows = Sounds(records, "Blow");
  // Two minions punching in turn for some five seconds.
  ASSERT_GE(blows.size(), 16u);
  // A blow every half stride of one minion or the other: never two on a frame, never a
  // long silence while they punch.
  for (std::size_t i = 1; i < blows.size(); ++i) {
    const double gap = blows[i]["t"].get<double>() - blows[i - 1]["t"].get<double>();
    EXPECT_GT(gap, 0.1) << i;
    EXPECT_LT(gap, 0.5) << i;
  }
  const nlohmann::json* card = First(records, "endscreen");
  ASSERT_NE(card, nullptr);
  EXPECT_LE(blows.back()["frame"].get<int>(), (*card)["frame"].get<int>() + 1);
  EXPECT_TRUE(Sounds(records, "Star").empty());

  const auto stings = Sounds(records, "Lose");
  ASSERT_EQ(stings.size(), 1u);
  for (const auto& r : records) {
    if (r["kind"] == "state" && r["state"] == "Ended") {
      EXPECT_EQ(stings[0]["frame"], r["frame"]);
    }
  }
}

}  // namespace
