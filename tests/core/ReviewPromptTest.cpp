// The review request is recorded once per save: on the first load of a level at
// or above the saved review level, and never again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/ReviewPromptHandler.h"
#include "tests/core/GameFixture.h"

namespace {

using Json = nlohmann::ordered_json;
using Larkspan::DataHelper;
using Larkspan::Game;
using Larkspan::GameResult;
using Larkspan::ReviewPromptHandler;
using testing::IsEmpty;
using testing::SizeIs;

// Boots the game on a save record and checks when a level load turns the saved request flag on.
// The tests look at the live record through DataHelper, at the fixture's list of saves and at the
// file. A test that needs a certain record calls StartWith, which writes the file and then boots;
// the order matters, because the handler takes the flag and its review level at start-up. Loads,
// wins and losses follow, and counting the saves shows which of them wrote something.
class ReviewPromptTest : public testing_support::GameFixture {
 protected:
  void StartWith(std::int32_t level, bool requested, std::int32_t reviewLevel) {
    WriteSaveJson(Json{{"gameData", {{"level", level}, {"reviewPromptRequested", requested}}},
                       {"settings", {{"reviewPromptLevel", reviewLevel}, {"targetFramerate", 60}}}});
    Boot();
  }

  static void WinLevel() {
    Game::Start();
    Game::End(GameResult::Win);
  }
};

TEST_F(ReviewPromptTest, NewSaveRequestsOnTheFirstLoadOfLevelThree) {
  Boot();
  EXPECT_EQ(ReviewPromptHandler::ReviewRequestLevel(), 3);

  LoadLevel("Level1");
  WinLevel();
  LoadLevel("Level2");
  WinLevel();
  EXPECT_FALSE(DataHelper::ReviewPromptRequested());
  // Each win raised the level by one and saved, so the record now stands at 1 + 2 = 3. Emptying
  // the list leaves only the save made by the request to be counted.
  saves.clear();

  LoadLevel("Level3");

  EXPECT_TRUE(DataHelper::ReviewPromptRequested());
  ASSERT_THAT(saves, SizeIs(1));
  EXPECT_EQ(saves[0]["gameData"]["reviewPromptRequested"], true);
  EXPECT_EQ(SaveJson()["gameData"]["reviewPromptRequested"], true);
}

TEST_F(ReviewPromptTest, LaterLoadsNeverSaveAgain) {
  StartWith(5, false, 3);
  LoadLevel();
  ASSERT_THAT(saves, SizeIs(1));
  saves.clear();

  LoadLevel();
  LoadLevel("Level6");

  EXPECT_THAT(saves, IsEmpty());
}

struct DueCase {
  const char* name;
  std::int32_t level;
  std::int32_t reviewLevel;
  bool requested;
};

void PrintTo(const DueCase& c, std::ostream* out) { *out << c.name; }

// The rule is level >= reviewLevel, with no lower limit on either number: 3 against 3 requests, 9
// against 10 doesn't, and 1 against -4 does.
const DueCase kDueCases[] = {
    {"BelowTheReviewLevel", 2, 3, false},   {"AtTheReviewLevel", 3, 3, true},
    {"FarAboveTheReviewLevel", 5, 3, true}, {"ReviewLevelZero", 1, 0, true},
    {"ReviewLevelNegative", 1, -4, true},   {"SavedLevelZeroAtReviewLevelZero", 0, 0, true},
    {"HighReviewLevel", 9, 10, false},
};

class ReviewDueTest : public ReviewPromptTest, public testing::WithParamInterface<DueCase> {};

TEST_P(ReviewDueTest, FirstLoadOfTheRunDecides) {
  const DueCase& c = GetParam();
  StartWith(c.level, false, c.reviewLevel);
  ASSERT_FALSE(DataHelper::ReviewPromptRequested());

  LoadLevel();

  EXPECT_EQ(DataHelper::ReviewPromptRequested(), c.requested);
  // A load that isn't due writes nothing, so the one save of a due load comes from the request
  // alone.
  EXPECT_THAT(saves, SizeIs(c.requested ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Table, ReviewDueTest, testing::ValuesIn(kDueCases),
                         [](const testing::TestParamInfo<DueCase>& info) { return info.param.name; });

TEST_F(ReviewPromptTest, OnlyLoadsRequest) {
  // Review level 0: any notification would qualify, but only a load may request.
  StartWith(5, false, 0);

  Game::Start();
  Game::UpdateProgress(50);
  Game::End(GameResult::Lose);

  EXPECT_FALSE(DataHelper::ReviewPromptRequested());
  EXPECT_THAT(saves, IsEmpty());
}

TEST_F(ReviewPromptTest, AlreadyRequestedStaysIdleAllRun) {
  StartWith(5, true, 3);

  EXPECT_EQ(ReviewPromptHandler::ReviewRequestLevel(), 0) << "Init stops before reading the setting";
  // Even if the flag is cleared during the run, this run does not listen.
  DataHelper::Data().reviewPromptRequested = false;
  LoadLevel();

  EXPECT_FALSE(DataHelper::ReviewPromptRequested());
  EXPECT_THAT(saves, IsEmpty());
}

TEST_F(ReviewPromptTest, TheReviewLevelIsReadOnceAtStartUp) {
  Boot();
  // A new save is at level 1, so 1 >= 1 would request if the setting were read again. The handler
  // still holds 3, and the load stays quiet.
  DataHelper::Settings().reviewPromptLevel = 1;

  LoadLevel();

  EXPECT_FALSE(DataHelper::ReviewPromptRequested());
  EXPECT_EQ(ReviewPromptHandler::ReviewRequestLevel(), 3);
}

TEST_F(ReviewPromptTest, TheLevelComesFromTheRecordAtLoadTime) {
  // Level 3 is reached by a win; the request comes with the next load, not the win.
  StartWith(2, false, 3);
  // At 2 against 3 this load isn't due, and it doesn't use up the handler's chance: the load after
  // the win compares 3 with 3.
  LoadLevel();
  WinLevel();
  EXPECT_FALSE(DataHelper::ReviewPromptRequested());

  LoadLevel();

  EXPECT_TRUE(DataHelper::ReviewPromptRequested());
}

}  // namespace
