// Headless play of the shipped content, as `ledgerdash sim` plays it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "tests/support/EngineFixture.h"

namespace {

using ledgerdash::GameSession;
using ledgerdash::LevelOutcome;
using ledgerdash::LevelRunner;

const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

// What one call of Play hands back for comparison. The save and the analytics stay in the data
// folder, where a test reads them once Play has returned.
struct PlayedRun {
  std::vector<LevelOutcome> outcomes;
  std::string trace;
  ledgerdash::InputScript recording;
};

// Plays `levels` levels in a row from the splash; every level must end.
PlayedRun Play(const std::filesystem::path& data, int levels, ledgerdash::Steering& steering,
               ledgerdash::CollectChoice collect = ledgerdash::CollectChoice::None) {
  PlayedRun run;
  std::ostringstream trace;
  // The session writes into `trace` through a pointer, so the stream is declared first and
  // outlives it.
  GameSession session({.contentFolder = kContent, .dataFolder = data, .trace = &trace});
  std::string error;
  EXPECT_TRUE(session.Boot(error)) << error;
  EXPECT_TRUE(session.RunUntilLevelLoaded(60 * 60));
  LevelRunner runner(session);
  // The runner fills run.recording in place through this pointer while the levels play.
  runner.SetRecording(&run.recording);
  for (int i = 1; i <= levels; ++i) {
    const auto outcome = runner.PlayLevel(i, steering, collect, error);
    // A level without an outcome ends the run early and leaves fewer outcomes than `levels`, which
    // is why callers assert the size before going on.
    if (!outcome) {
      ADD_FAILURE() << "level " << i << ": " << error;
      break;
    }
    run.outcomes.push_back(*outcome);
  }
  // Taken while the session is still alive, so anything it might write while being destroyed is
  // not part of the compared trace.
  run.trace = trace.str();
  return run;
}

// Parses one JSON value per line. A file that cannot be opened gives an empty list, while a blank
// or malformed line throws and fails the test.
std::vector<nlohmann::json> JsonLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(SimRunTest, TenWonLevelsInARowLeaveTheSaveAtLevelElevenWithBothTutorialsPlayed) {
  const testing_support::TempFolder data;
  const auto pilot = ledgerdash::MakeAutopilot("seek-money");
  const PlayedRun run = Play(data.path(), 10, *pilot);
  ASSERT_EQ(run.outcomes.size(), 10u);
  for (const LevelOutcome& o : run.outcomes) EXPECT_EQ(o.result, "Win") << o.sceneKey << " ended in " << o.ending;

  std::ifstream saveFile(data.path() / "Player.json");
  const nlohmann::json save = nlohmann::json::parse(saveFile);
  // The save holds the level to play next: ten wins starting from level 1 leave 11.
  EXPECT_EQ(save["gameData"]["level"], 11);
  ASSERT_EQ(save["gameData"]["playedTutorialScenes"].size(), 2u);
  for (const auto& tutorial : save["gameData"]["playedTutorialScenes"]) EXPECT_EQ(tutorial["sceneType"], 1);

  // Looking up a name that was never logged inserts a count of 0, so the Level_fail check passes
  // when no such event exists.
  std::map<std::string, int> events;
  for (const auto& line : JsonLines(data.path() / "analytics.jsonl")) ++events[line["event"].get<std::string>()];
  EXPECT_EQ(events["Level_start"], 10);
  EXPECT_EQ(events["Level_finished"], 10);
  EXPECT_EQ(events["Level_length"], 10);
  EXPECT_EQ(events["Level_fail"], 0);
}

TEST(SimRunTest, ARecordedRunReplaysToTheSameTraceByteForByte) {
  const testing_support::TempFolder first;
  const testing_support::TempFolder second;
  const auto pilot = ledgerdash::MakeAutopilot("seek-debt");
  const PlayedRun recorded = Play(first.path(), 2, *pilot, ledgerdash::CollectChoice::Plain);
  ASSERT_EQ(recorded.outcomes.size(), 2u);
  ASSERT_FALSE(recorded.recording.sections.empty());

  // The recording goes through its text form, as --record and --steer FILE do.
  const auto parsed = ledgerdash::ParseInputScript(ledgerdash::FormatInputScript(recorded.recording));
  // Fatal on failure, because the next line dereferences the script.
  ASSERT_TRUE(parsed.script) << parsed.error;
  ledgerdash::ScriptSteering replay(*parsed.script);
  // Level count and collect choice repeat those of the recorded run, and the fresh folder means
  // that no save carries over.
  const PlayedRun replayed = Play(second.path(), 2, replay, ledgerdash::CollectChoice::Plain);
  // The data folders differ only in name, which the trace never shows.
  EXPECT_EQ(replayed.trace, recorded.trace);
  // The replay is recorded in turn, so this also shows that the inputs survived the text form.
  EXPECT_EQ(replayed.recording, recorded.recording);
}

TEST(SimRunTest, TheSameSeedAndSteeringGiveTheSameTrace) {
  const testing_support::TempFolder a;
  const testing_support::TempFolder b;
  // A pilot and a folder for each run, so the two share no state and may be evaluated in either
  // order.
  const auto pilotA = ledgerdash::MakeAutopilot("right");
  const auto pilotB = ledgerdash::MakeAutopilot("right");
  EXPECT_EQ(Play(a.path(), 1, *pilotA).trace, Play(b.path(), 1, *pilotB).trace);
}

}  // namespace
