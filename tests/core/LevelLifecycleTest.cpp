// The level record's state machine and the facade that drives it: warnings,
// effects, notifications, the play time stopwatch and the level number on a win.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/GameFixture.h"
#include "tests/engine/FullStorage.h"

namespace {

using Larkspan::DataHelper;
using Larkspan::Game;
using Larkspan::GameResult;
using Larkspan::LevelData;
using Larkspan::LevelState;
using Larkspan::SceneType;
using testing::ElementsAre;
using testing::IsEmpty;

// Fixture for tests that begin with a booted game and no save file. Tests that need a save on disk
// first can't use it, because the start-up hooks have already run when the test body begins.
class LevelLifecycleTest : public testing_support::GameFixture {
 protected:
  // Start-up attaches the game to the loader's activation event. Without it, LoadLevel() would
  // raise an event that nobody handles and the record would stay at None.
  void SetUp() override { Boot(); }

  // Every StateChanged notification, as (state, record address).
  void RecordNotifications() {
    // Call this after the preparation steps, since notifications sent earlier are not recorded.
    // The address check makes sure listeners get the live record and not a copy of it.
    Level().StateChanged.Subscribe(this, [this](LevelState state, LevelData& data) {
      notified.push_back(state);
      EXPECT_EQ(&data, &Level());
    });
  }

  std::vector<LevelState> notified;
};

// --- The state machine table -------------------------------------------------

enum class Step { Load, Start, Progress50, End };

// Works for any case struct with a name member. GoogleTest needs these names to be unique within a
// suite and free of spaces and punctuation.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// One row of the table: run the steps in before, then the action. The expected warnings and
// notifications cover the action alone, not the preparation.
struct LifecycleCase {
  const char* name;
  std::vector<Step> before;  // brings the record into the previous state
  Step action;
  std::vector<std::string> warnings;
  LevelState stateAfter;
  std::vector<LevelState> notified;
};

// These lists must stay above the tables that copy them, as objects in one source file are
// initialised in the order they are written.
const std::vector<Step> kNone{};
const std::vector<Step> kLoaded{Step::Load};
const std::vector<Step> kStarted{Step::Load, Step::Start};
const std::vector<Step> kEnded{Step::Load, Step::Start, Step::End};
const char* const kStartFirst = "You should start the game before updating the progress.";

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure in
// place of the raw bytes of the struct.
void PrintTo(const LifecycleCase& c, std::ostream* out) { *out << c.name; }

// Four actions from each of four previous states, 16 rows. A warning does not block the move:
// ending a level that was only loaded warns, yet still reaches Ended and notifies. Load and Start
// warn only from Started, End warns from anything but Started, and progress neither moves the
// state nor notifies.
const LifecycleCase kLifecycleCases[] = {
    {"LoadAfterNone", kNone, Step::Load, {}, LevelState::Loaded, {LevelState::Loaded}},
    {"LoadAfterLoaded", kLoaded, Step::Load, {}, LevelState::Loaded, {LevelState::Loaded}},
    {"LoadWhileStarted",
     kStarted,
     Step::Load,
     {"Level loaded. Previous state: Started"},
     LevelState::Loaded,
     {LevelState::Loaded}},
    {"LoadAfterEnded", kEnded, Step::Load, {}, LevelState::Loaded, {LevelState::Loaded}},

    {"StartAfterNone", kNone, Step::Start, {}, LevelState::Started, {LevelState::Started}},
    {"StartAfterLoaded", kLoaded, Step::Start, {}, LevelState::Started, {LevelState::Started}},
    {"StartWhileStarted",
     kStarted,
     Step::Start,
     {"Level started. Previous state: Started"},
     LevelState::Started,
     {LevelState::Started}},
    {"StartAfterEnded", kEnded, Step::Start, {}, LevelState::Started, {LevelState::Started}},

    {"ProgressAfterNone", kNone, Step::Progress50, {kStartFirst}, LevelState::None, {}},
    {"ProgressAfterLoaded", kLoaded, Step::Progress50, {kStartFirst}, LevelState::Loaded, {}},
    {"ProgressWhileStarted", kStarted, Step::Progress50, {}, LevelState::Started, {}},
    {"ProgressAfterEnded", kEnded, Step::Progress50, {kStartFirst}, LevelState::Ended, {}},

    {"EndAfterNone",
     kNone,
     Step::End,
     {"Level completed. Previous state: None"},
     LevelState::Ended,
     {LevelState::Ended}},
    {"EndAfterLoaded",
     kLoaded,
     Step::End,
     {"Level completed. Previous state: Loaded"},
     LevelState::Ended,
     {LevelState::Ended}},
    {"EndWhileStarted", kStarted, Step::End, {}, LevelState::Ended, {LevelState::Ended}},
    {"EndAfterEnded",
     kEnded,
     Step::End,
     {"Level completed. Previous state: Ended"},
     LevelState::Ended,
     {LevelState::Ended}},
};

class LevelStateMachineTest : public LevelLifecycleTest, public testing::WithParamInterface<LifecycleCase> {
 protected:
  // Loading goes through the loader's event, the other steps through the Game facade. End uses
  // Lose because a win would also raise the saved level and write a save.
  static void Run(Step step) {
    switch (step) {
      case Step::Load: LoadLevel(); break;
      case Step::Start: Game::Start(); break;
      case Step::Progress50: Game::UpdateProgress(50); break;
      case Step::End: Game::End(GameResult::Lose); break;
    }
  }
};

TEST_P(LevelStateMachineTest, WarnsNotifiesAndMoves) {
  const LifecycleCase& c = GetParam();
  for (const Step step : c.before) Run(step);
  // Drops what the preparation logged, so the comparison below sees the action's warnings alone.
  // For EndAfterEnded, the steps load, start and end the level, and the action is then a second
  // End that warns with previous state Ended.
  log.Clear();
  RecordNotifications();

  Run(c.action);

  EXPECT_EQ(Warnings(), c.warnings);
  EXPECT_THAT(Errors(), IsEmpty());
  EXPECT_EQ(State(), c.stateAfter);
  EXPECT_EQ(notified, c.notified);
}

INSTANTIATE_TEST_SUITE_P(Table, LevelStateMachineTest, testing::ValuesIn(kLifecycleCases), CaseName<LifecycleCase>);

// --- Effects of each handler ---------------------------------------------------

TEST_F(LevelLifecycleTest, NewRecordIsEmpty) {
  // Booting alone fills nothing in. The record's level number is 0 until a load copies the saved
  // one, which is 1 for a new player.
  EXPECT_EQ(State(), LevelState::None);
  EXPECT_EQ(Level().LevelNo(), 0);
  EXPECT_EQ(Level().SceneData(), nullptr);
  EXPECT_EQ(Level().Progress(), 0);
  EXPECT_EQ(Level().Result(), GameResult::None);
  EXPECT_EQ(Level().Playtime(), 0.0f);
  EXPECT_FALSE(Larkspan::LevelDataTestAccess::StopwatchRunning(Level()));
}

TEST_F(LevelLifecycleTest, LoadTakesTheSavedLevelAndTheLoadersRecord) {
  // Changed in memory only. The load below must read this value and not the file, and 4 differs
  // from the 1 in the scene key.
  DataHelper::Data().level = 4;
  // The scene key plays no part in the level number.
  const auto scene = LoadLevel("Level1", SceneType::Tutorial);

  EXPECT_EQ(Level().LevelNo(), 4);
  EXPECT_EQ(Level().SceneData(), scene);  // the very object the loader raised
}

TEST_F(LevelLifecycleTest, LoadAfterAnEndedLevelResetsProgressResultAndPlaytime) {
  LoadLevel("Level1");
  Game::Start();
  Game::UpdateProgress(40);
  now += 12;
  Game::End(GameResult::Win);
  ASSERT_EQ(Level().Result(), GameResult::Win);
  ASSERT_FLOAT_EQ(Level().Playtime(), 12.0f);

  const auto next = LoadLevel("Level2");

  // The 2 comes from the saved level, which the win raised from 1.
  EXPECT_EQ(Level().LevelNo(), 2);
  EXPECT_EQ(Level().SceneData(), next);
  EXPECT_EQ(Level().Progress(), 0);
  EXPECT_EQ(Level().Result(), GameResult::None);
  EXPECT_EQ(Level().Playtime(), 0.0f);
}

TEST_F(LevelLifecycleTest, LoadWhileStartedResetsAndStopsTheStopwatch) {
  LoadLevel();
  Game::Start();
  Game::UpdateProgress(30);
  now += 5;

  LoadLevel("Level2");
  // Moves the clock after the reload, so a stopwatch that was reset but left running would read 5
  // here instead of 0.
  now += 5;

  EXPECT_EQ(State(), LevelState::Loaded);
  EXPECT_EQ(Level().Progress(), 0);
  EXPECT_EQ(Level().Playtime(), 0.0f);
  EXPECT_FALSE(Larkspan::LevelDataTestAccess::StopwatchRunning(Level()));
}

TEST_F(LevelLifecycleTest, EndRecordsTheResultAndNotifiesAfterIt) {
  LoadLevel();
  Game::Start();
  // Starts as None, so a notification sent before the result was stored would leave it at None and
  // fail the check.
  GameResult seen = GameResult::None;
  Level().StateChanged.Subscribe(this, [&seen](LevelState state, LevelData& data) {
    if (state == LevelState::Ended) seen = data.Result();
  });

  Game::End(GameResult::Lose);

  EXPECT_EQ(seen, GameResult::Lose);
  EXPECT_EQ(Level().Result(), GameResult::Lose);
}

struct ProgressCase {
  const char* name;
  bool started;
  std::int32_t value;
  std::vector<std::string> warnings;
  std::int32_t progress;
};

const char* const kRange = "Value must between [0-100]";

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

// Out-of-range values are clamped and stored, not rejected: 101 gives 100 and -1 gives 0, each
// with a warning. A value sent before the start is stored as well, so 150 on a loaded level gives
// both warnings, the start one first, and a progress of 100.
const ProgressCase kProgressCases[] = {
    {"Zero", true, 0, {}, 0},
    {"Fifty", true, 50, {}, 50},
    {"Hundred", true, 100, {}, 100},
    {"JustAbove", true, 101, {kRange}, 100},
    {"Above", true, 150, {kRange}, 100},
    {"JustBelow", true, -1, {kRange}, 0},
    {"Below", true, -5, {kRange}, 0},
    {"Largest", true, INT_MAX, {kRange}, 100},
    {"Smallest", true, INT_MIN, {kRange}, 0},
    {"BeforeStart", false, 50, {kStartFirst}, 50},
    {"BeforeStartAndAbove", false, 150, {kStartFirst, kRange}, 100},
};

class ProgressTest : public LevelLifecycleTest, public testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, ClampsAndWarns) {
  const ProgressCase& c = GetParam();
  LoadLevel();
  if (c.started) Game::Start();
  log.Clear();
  RecordNotifications();

  Game::UpdateProgress(c.value);

  EXPECT_EQ(Warnings(), c.warnings);
  EXPECT_EQ(Level().Progress(), c.progress);
  // Progress updates change no state, so StateChanged must stay silent, even when the value is
  // clamped.
  EXPECT_THAT(notified, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, ProgressTest, testing::ValuesIn(kProgressCases), CaseName<ProgressCase>);

// --- Play time ---------------------------------------------------------------

TEST_F(LevelLifecycleTest, PlaytimeCountsFromStartToEndOnTheRealClock) {
  // A slow listener: time spent in listeners of Started and Ended is not play time.
  Level().StateChanged.Subscribe(&now, [this](LevelState, LevelData&) { now += 10; });
  std::vector<std::pair<LevelState, float>> seen;
  // Subscribed after the slow listener and called after it, so each reading here is taken once the
  // clock has already moved on by 10.
  Level().StateChanged.Subscribe(
      this, [&seen](LevelState state, LevelData& data) { seen.emplace_back(state, data.Playtime()); });

  LoadLevel();
  now += 3;  // waiting for the tap does not count
  EXPECT_EQ(Level().Playtime(), 0.0f);

  Game::Start();
  EXPECT_EQ(Level().Playtime(), 0.0f) << "the stopwatch starts once the listeners have returned";
  now += 2.5;
  EXPECT_FLOAT_EQ(Level().Playtime(), 2.5f);
  // Stops game time, so the stopwatch would miss the next second if it ran on the scaled clock.
  engine.time().SetTimeScale(0.0f);  // game time plays no part
  Frames(10);
  now += 1;
  Game::End(GameResult::Lose);
  now += 100;

  // 2.5 + 1 = 3.5 seconds. Left out are the 3 seconds before the start, the 10 spent in listeners
  // at each of the three notifications, and the 100 after the end.
  EXPECT_FLOAT_EQ(Level().Playtime(), 3.5f);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(LevelState::Loaded, 0.0f));
  // Listeners of Started still read the time from before the start.
  EXPECT_EQ(seen[1], std::make_pair(LevelState::Started, 0.0f));
  // The stopwatch stops before Ended is notified.
  EXPECT_EQ(seen[2].first, LevelState::Ended);
  EXPECT_FLOAT_EQ(seen[2].second, 3.5f);
}

TEST_F(LevelLifecycleTest, StartedListenersReadZeroOnTheNextLevel) {
  LoadLevel();
  Game::Start();
  now += 4;
  Game::End(GameResult::Win);
  LoadLevel("Level2");
  now += 1;
  // A play time is never negative, so -1 left in place means the listener did not run for Started.
  float atStart = -1;
  Level().StateChanged.Subscribe(this, [&atStart](LevelState state, LevelData& data) {
    if (state == LevelState::Started) atStart = data.Playtime();
  });

  Game::Start();

  EXPECT_EQ(atStart, 0.0f);
}

// A second Start warns, as the table shows, but must not reset the time: 2 + 1 = 3.
TEST_F(LevelLifecycleTest, SecondStartKeepsTheStopwatchRunning) {
  LoadLevel();
  Game::Start();
  now += 2;
  Game::Start();
  now += 1;

  EXPECT_FLOAT_EQ(Level().Playtime(), 3.0f);
  EXPECT_TRUE(Larkspan::LevelDataTestAccess::StopwatchRunning(Level()));
}

// Ending pauses the stopwatch and a new Start resumes it, so 2 + 1.5 = 3.5 and the 50 seconds
// between do not count. Going back to zero takes a load.
TEST_F(LevelLifecycleTest, StartAfterEndedResumesFromTheEndValue) {
  LoadLevel();
  Game::Start();
  now += 2;
  Game::End(GameResult::Lose);
  now += 50;

  Game::Start();
  now += 1.5;

  EXPECT_FLOAT_EQ(Level().Playtime(), 3.5f);
}

TEST_F(LevelLifecycleTest, StartBeforeAnyLoadRunsTheStopwatch) {
  Game::Start();
  now += 2;

  EXPECT_THAT(Warnings(), IsEmpty());
  EXPECT_EQ(State(), LevelState::Started);
  EXPECT_FLOAT_EQ(Level().Playtime(), 2.0f);
}

// --- Events as the game uses them ----------------------------------------------

TEST_F(LevelLifecycleTest, OneLevelNotifiesLoadedStartedEndedInOrder) {
  RecordNotifications();
  std::vector<std::string> order;
  // The addresses serve as distinct subscriber keys. Listeners run in the order they subscribed,
  // so three notifications give three pairs of "second" and "third".
  Level().StateChanged.Subscribe(&order, [&order](LevelState, LevelData&) { order.emplace_back("second"); });
  Level().StateChanged.Subscribe(&notified, [&order](LevelState, LevelData&) { order.emplace_back("third"); });

  LoadLevel();
  Game::Start();
  Game::End(GameResult::Win);

  EXPECT_THAT(notified, ElementsAre(LevelState::Loaded, LevelState::Started, LevelState::Ended));
  EXPECT_THAT(order, ElementsAre("second", "third", "second", "third", "second", "third"));
}

TEST_F(LevelLifecycleTest, TheStateIsStoredBeforeListenersRun) {
  LevelState inListener = LevelState::None;
  Level().StateChanged.Subscribe(this, [&inListener](LevelState, LevelData&) { inListener = State(); });

  LoadLevel();

  EXPECT_EQ(inListener, LevelState::Loaded);
}

TEST_F(LevelLifecycleTest, EndedListenersSeeTheOldLevelAndTheirChangesGoInTheOneSaveOfTheWin) {
  // As the catalogue does on a won tutorial: record it and save.
  std::int32_t savedLevelSeen = 0;
  std::int32_t recordLevelSeen = 0;
  Level().StateChanged.Subscribe(this, [&](LevelState state, LevelData& data) {
    // The listener is also called for Loaded and Started, where recording the tutorial would be
    // too early.
    if (state != LevelState::Ended) return;
    savedLevelSeen = DataHelper::LevelNo();
    recordLevelSeen = data.LevelNo();
    DataHelper::Data().playedTutorialScenes.push_back(data.SceneData());
    // This request comes in the middle of End, before the level is raised. It must not cause a
    // write of its own, or the file could hold the tutorial without the new level.
    Game::SaveData();
  });
  LoadLevel("Tutorial1", SceneType::Tutorial);
  Game::Start();
  saves.clear();

  Game::End(GameResult::Win);

  EXPECT_EQ(savedLevelSeen, 1);
  EXPECT_EQ(recordLevelSeen, 1);
  // The tutorial and the raised level reach the disk together or not at all.
  ASSERT_EQ(saves.size(), 1u);
  // The level was still 1 inside the listener and is 2 in the save, so it is raised after the
  // listeners of Ended have returned.
  EXPECT_EQ(saves[0]["gameData"]["level"], 2);
  EXPECT_EQ(saves[0]["gameData"]["playedTutorialScenes"].size(), 1u);
  EXPECT_EQ(SaveJson()["gameData"]["level"], 2);
}

TEST_F(LevelLifecycleTest, ActivationIsIgnoredBeforeTheGameStartsUp) {
  // SetUp booted the fixture's engine, not this one. The static facade follows the newer engine,
  // whose start-up phases have not run, so the activation finds no listener.
  engine::Engine fresh{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
  LoadLevel();  // nobody listens yet

  EXPECT_EQ(State(), LevelState::None);
}

// --- The level number on the result ------------------------------------------------

struct EndCase {
  const char* name;
  std::int32_t savedLevel;
  GameResult result;
  std::int32_t levelAfter;
  std::size_t saves;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

// A win stores the next level but at least 1, so -5 becomes 1 and not -4. At INT_MAX the number
// stays put instead of overflowing, and the save is still written. Results other than a win write
// nothing.
const EndCase kEndCases[] = {
    {"WinRaises", 1, GameResult::Win, 2, 1},
    {"LoseKeeps", 3, GameResult::Lose, 3, 0},
    {"NoneKeeps", 3, GameResult::None, 3, 0},
    {"WinFromZero", 0, GameResult::Win, 1, 1},
    {"WinFromNegativeStoresOne", -5, GameResult::Win, 1, 1},
    {"WinAtTheTopDoesNotWrap", INT_MAX, GameResult::Win, INT_MAX, 1},
};

// Derives from GameFixture directly, because the save file must be written before Boot() reads it.
class EndResultTest : public testing_support::GameFixture, public testing::WithParamInterface<EndCase> {};

TEST_P(EndResultTest, RaisesTheSavedLevelOnlyOnAWin) {
  const EndCase& c = GetParam();
  WriteSaveJson(nlohmann::ordered_json{{"gameData", {{"level", c.savedLevel}}}});
  Boot();
  LoadLevel();
  Game::Start();
  saves.clear();

  Game::End(c.result);

  EXPECT_EQ(DataHelper::LevelNo(), c.levelAfter);
  EXPECT_EQ(saves.size(), c.saves);
  // With no save during End, the file must still hold the level written at the top of the test.
  EXPECT_EQ(SaveJson()["gameData"]["level"], c.saves ? c.levelAfter : c.savedLevel);
  // The record still shows the level that was played.
  EXPECT_EQ(Level().LevelNo(), c.savedLevel);
}

INSTANTIATE_TEST_SUITE_P(Table, EndResultTest, testing::ValuesIn(kEndCases), CaseName<EndCase>);

// The second End warns but still counts as a win: 1 to 2 to 3. The record keeps the played level 1
// until the next load copies the saved number.
TEST_F(LevelLifecycleTest, TwoWinsRaiseTwice) {
  LoadLevel();
  Game::Start();
  Game::End(GameResult::Win);
  Game::End(GameResult::Win);

  EXPECT_EQ(DataHelper::LevelNo(), 3);
  EXPECT_EQ(SaveJson()["gameData"]["level"], 3);
  EXPECT_EQ(Level().LevelNo(), 1);

  LoadLevel("Level3");
  EXPECT_EQ(Level().LevelNo(), 3);
}

TEST_F(LevelLifecycleTest, AFailedSaveKeepsTheRaisedLevelForTheNextSave) {
  {
    // Writes fail for as long as this object lives, so the inner block limits the failure to the
    // win's save.
    const testing_support::FullStorage full;  // the write fails
    LoadLevel();
    Game::Start();
    Game::End(GameResult::Win);
  }
  // The failed write is not rolled back in memory, which lets the later save carry the raised
  // level without another win.
  EXPECT_EQ(DataHelper::LevelNo(), 2);
  EXPECT_FALSE(std::filesystem::exists(SavePath()));

  Game::SaveData();

  EXPECT_EQ(SaveJson()["gameData"]["level"], 2);
}

}  // namespace
