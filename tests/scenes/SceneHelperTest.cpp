// The scene catalogue: level number to scene, tutorials played until won once.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/DataHelper.h"
#include "core/Game.h"
#include "engine/base/Log.h"
#include "engine/device/Persistence.h"
#include "scenes/SceneHandler.h"
#include "scenes/SceneHelper.h"
#include "tests/scenes/SceneFlowFixture.h"

namespace {

using Larkspan::DataHelper;
using Larkspan::Game;
using Larkspan::GameResult;
using Larkspan::MakeSceneData;
using Larkspan::SceneDataPtr;
using Larkspan::SceneHelper;
using Larkspan::SceneType;
using testing_support::SceneFlowFixture;
using testing_support::StartTask;

// Fixture for the catalogue queries. A test writes a catalogue, starts the game, sets the played
// list by hand and asks for a level's scene; no scene has to load for that.
class SceneHelperTest : public SceneFlowFixture {
 protected:
  // The scene for a level number, or the error it fails with.
  std::shared_ptr<testing_support::TaskOutcome<SceneDataPtr>> Query(std::int32_t level) {
    // The query is a task, so it runs only inside a frame. One frame is enough once the catalogue
    // is loaded, and the expectation below catches a query that is still waiting.
    auto outcome = StartTask(SceneHelper::GetSceneDataAt(level));
    Frames(1);
    EXPECT_TRUE(outcome->done);
    return outcome;
  }
  std::string KeyAt(std::int32_t level) {
    auto outcome = Query(level);
    // A failure comes back as text, so one string comparison covers both outcomes; a null record
    // counts as a failure too.
    if (!outcome->value || !*outcome->value) return "error: " + outcome->ErrorText();
    return *(*outcome->value)->runtimeKey;
  }
  // Records as the save file gives them back: equal to the catalogue's, not the same objects.
  static void SetPlayed(const std::vector<std::string>& keys) {
    // This is a reference into the live save data, so clearing and refilling it changes what the
    // next query reads.
    auto& played = DataHelper::Data().playedTutorialScenes;
    played.clear();
    for (const auto& key : keys) played.push_back(MakeSceneData(key, SceneType::Tutorial));
  }
  // Three frames cover the start of the streaming layer and the load of the catalogue. The
  // assertion at the end leaves only this helper, not the calling test.
  void StartWith(const std::vector<Entry>& entries) {
    WriteCatalogue(entries);
    StartGame();
    Frames(3);
    ASSERT_TRUE(SceneHelper::Initialized());
  }
};

// One query: the level number asked for, the tutorials already won at that moment, and the key
// expected back.
struct Row {
  std::int32_t level;
  std::vector<std::string> played;
  const char* scene;
};

// With C scenes and P played entries, L = level - P and N = C - P. The scene is at position L mod
// N of the remaining ones, where remainder 0 means the last. Level 6 with two played: L = 4, N =
// 3, position 1, so A. Level 5: L = 3, remainder 0, position 3, so C.
TEST_F(SceneHelperTest, TheWorkedExampleOfTwoTutorialsAndThreeLevels) {
  StartWith({{"T1", kTutorial}, {"T2", kTutorial}, {"A", kDefault}, {"B", kDefault}, {"C", kDefault}});
  const Row rows[] = {
      {1, {}, "T1"},
      {2, {"T1"}, "T2"},
      {2, {"T1"}, "T2"},
      {3, {"T1", "T2"}, "A"},
      {4, {"T1", "T2"}, "B"},
      {5, {"T1", "T2"}, "C"},
      {6, {"T1", "T2"}, "A"},
      // A level number of P or below, 0, or negative gives the first remaining scene.
      {2, {"T1", "T2"}, "A"},
      {0, {"T1", "T2"}, "A"},
      {-5, {}, "T1"},
      {INT_MIN, {"T1"}, "T2"},
      {INT_MAX, {}, "T2"},  // 2147483647 = 5 * 429496729 + 2
  };
  // The rows share one running game, so each sets the whole played list anew before its query.
  for (const Row& row : rows) {
    SCOPED_TRACE("level " + std::to_string(row.level));
    SetPlayed(row.played);
    EXPECT_EQ(KeyAt(row.level), row.scene);
  }
}

// Before T is won, level 2 is plain position 2. Afterwards A and B remain and the count shifts by
// one: level 3 gives L = 2 and so B, level 4 gives L = 3, remainder 1 by 2, and so A again.
TEST_F(SceneHelperTest, ALaterTutorialIsMetWhenItsPositionComesUp) {
  StartWith({{"A", kDefault}, {"T", kTutorial}, {"B", kDefault}});
  const Row rows[] = {{1, {}, "A"}, {2, {}, "T"}, {3, {"T"}, "B"}, {4, {"T"}, "A"}, {5, {"T"}, "B"}};
  for (const Row& row : rows) {
    SCOPED_TRACE("level " + std::to_string(row.level));
    SetPlayed(row.played);
    EXPECT_EQ(KeyAt(row.level), row.scene);
  }
}

// The played T is a separate object with an equal key and still removes the catalogue's T, so
// matching goes by content. The answer itself must be the catalogue's object, hence the pointer
// comparison.
TEST_F(SceneHelperTest, AnswersWithTheCataloguesOwnRecord) {
  StartWith({{"T", kTutorial}, {"A", kDefault}});
  SetPlayed({"T"});
  auto outcome = Query(2);
  ASSERT_TRUE(outcome->value);
  EXPECT_EQ(outcome->value->get(), SceneHelper::SceneData()[1].get());
}

// P is the length of the played list, whether or not its entries match a scene, while the
// remaining scenes are those left after matching. The two can therefore disagree.
TEST_F(SceneHelperTest, StaleOrDuplicatePlayedEntriesCountButRemoveNothing) {
  StartWith({{"A", kDefault}, {"B", kDefault}});
  // Two stale entries: P = 2 = C, so every query fails.
  SetPlayed({"Gone1", "Gone2"});
  EXPECT_NE(KeyAt(1).find("Every scene of the catalogue has been played"), std::string::npos);
  // Four: N = -2; the remainder of L by 2 picks the entry, 0 fails.
  SetPlayed({"Gone1", "Gone2", "Gone3", "Gone4"});
  EXPECT_EQ(KeyAt(5), "A");                              // L = 1
  EXPECT_NE(KeyAt(6).find("error"), std::string::npos);  // L = 2, R = 0
  // One stale entry: N = 1 but both scenes remain; B, beyond position N, never comes.
  SetPlayed({"Gone1"});
  // With N = 1 any L leaves remainder 0, which means position 1; level 1 has L = 0 and takes the
  // first scene directly.
  for (std::int32_t level = 1; level <= 4; ++level) EXPECT_EQ(KeyAt(level), "A") << level;
}

// A catalogue and played list for which the level has no scene, with the complete error text
// expected.
struct Failure {
  const char* name;
  std::vector<SceneFlowFixture::Entry> catalogue;
  std::vector<std::string> played;
  std::int32_t level;
  const char* message;
};
// GoogleTest finds this by its name and argument type, and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const Failure& f, std::ostream* out) { *out << f.name; }

class SceneHelperFailure : public SceneHelperTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(SceneHelperFailure, FailsWithAnOutOfRangeError) {
  const Failure& f = GetParam();
  StartWith(f.catalogue);
  SetPlayed(f.played);
  auto outcome = Query(f.level);
  // Must stop the test here: rethrowing a null exception pointer is undefined behaviour.
  ASSERT_TRUE(outcome->error);
  EXPECT_THROW(std::rethrow_exception(outcome->error), std::out_of_range);
  EXPECT_EQ(outcome->ErrorText(), f.message);
}

// In the third case L = 3 - 1 = 2 and N = 3 - 1 = 2, so the position is 2 although only B remains.
// In the last, L = 7 - 3 = 4 and N = 1 - 3 = -2; remainder 0 turns into N itself, giving position
// -2.
INSTANTIATE_TEST_SUITE_P(Catalogues, SceneHelperFailure,
                         ::testing::Values(Failure{"Empty", {}, {}, 1, "The scene catalogue is empty"},
                                           Failure{"AllTutorialsWon",
                                                   {{"T1", SceneFlowFixture::kTutorial},
                                                    {"T2", SceneFlowFixture::kTutorial}},
                                                   {"T1", "T2"},
                                                   3,
                                                   "Every scene of the catalogue has been played"},
                                           // A catalogue listing A twice loses both to one won A: N = 2, one remains.
                                           Failure{"BeyondTheRemainingList",
                                                   {{"A", SceneFlowFixture::kTutorial},
                                                    {"A", SceneFlowFixture::kTutorial},
                                                    {"B", SceneFlowFixture::kDefault}},
                                                   {"A"},
                                                   3,
                                                   "Level 3 maps to position 2 of 1 remaining scene(s)"},
                                           Failure{"MorePlayedThanCatalogued",
                                                   {{"A", SceneFlowFixture::kDefault}},
                                                   {"X", "Y", "Z"},
                                                   7,
                                                   "Level 7 maps to position -2 of 1 remaining scene(s)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both queries start before the first frame and must stay suspended until the catalogue arrives,
// instead of failing or answering with nothing.
TEST_F(SceneHelperTest, AQueryBeforeTheCatalogueIsLoadedAnswersOnceItIs) {
  WriteCatalogue({{"A", kDefault}});
  StartGame();
  auto outcome = StartTask(SceneHelper::GetSceneDataAt(1));
  auto key = StartTask(SceneHelper::GetLoadingScreenKey());
  Frames(1);  // the streaming layer is initialised; the asset is not loaded yet
  EXPECT_FALSE(SceneHelper::Initialized());
  EXPECT_FALSE(outcome->done);
  Frames(2);
  ASSERT_TRUE(SceneHelper::Initialized());
  ASSERT_TRUE(outcome->value);
  EXPECT_EQ(*(*outcome->value)->runtimeKey, "A");
  ASSERT_TRUE(key->value);
  EXPECT_EQ(*key->value, "Scenes/Loading");
}

TEST_F(SceneHelperTest, AFailedCatalogueMakesWaitingQueriesFailInsteadOfWaitingForEver) {
  // Capturing starts before the game does, since the catalogue's own failure is logged during the
  // first frames.
  engine::LogCapture log;
  content.WriteScene("Scenes/Other");  // a content folder without a catalogue
  StartGame();
  auto outcome = StartTask(SceneHelper::GetSceneDataAt(1));
  Frames(3);
  EXPECT_FALSE(SceneHelper::Initialized());
  EXPECT_EQ(SceneHelper::DataContainer(), nullptr);
  const std::string missing = "SceneData.json: no such file in the content folder " + content.root().string();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unhandled error: " + missing));
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(outcome->ErrorText(), "The scene catalogue failed to load: " + missing);
  // The loader logs the failed query and can be asked again.
  log.Clear();
  // The frame between the two requests lets the first one end; a request made while a load is
  // running is ignored, and the count below would then be 1.
  Larkspan::SceneHandler::LoadLevel();
  Frames(1);
  Larkspan::SceneHandler::LoadLevel();
  Frames(1);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unhandled error: The scene catalogue failed to load: " + missing));
}

// Adds a played level without streaming a scene, and reads back what was saved from the trace.
class TutorialBookkeeping : public SceneHelperTest {
 protected:
  void Play(const SceneDataPtr& scene, GameResult result) {
    // Raises by hand the event that the scene loader raises after an activation, so the listeners
    // learn which scene the following start and end belong to.
    Larkspan::SceneHandler::LevelLoadedAndActivated().Raise(scene);
    Game::Start();
    Game::End(result);
  }
  std::vector<engine::Json> Saves() const {
    std::vector<engine::Json> saves;
    for (const auto& record : Traced("save")) saves.push_back(record["content"]["gameData"]);
    return saves;
  }
};

// The single save is the point: the raised level and the played tutorial must reach the disk in
// the same write.
TEST_F(TutorialBookkeeping, AWonTutorialIsSavedTogetherWithTheRaisedLevel) {
  StartWith({{"T1", kTutorial}, {"A", kDefault}});
  Play(SceneHelper::SceneData()[0], GameResult::Win);
  const auto saves = Saves();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0]["level"], 2);
  EXPECT_EQ(saves[0]["playedTutorialScenes"], engine::Json::parse(R"([{"runtimeKey": "T1", "sceneType": 1}])"));
  // A tutorial recorded during play is the catalogue's own object, unlike the equal copies that a
  // save file gives back.
  EXPECT_EQ(SceneHelper::PlayedTutorialScenes()[0].get(), SceneHelper::SceneData()[0].get());
  EXPECT_EQ(KeyAt(DataHelper::LevelNo()), "A");
}

// A crash at a won tutorial's end leaves the old state or the new one: never the
// tutorial played on a level not yet raised, which would replay a level for good.
struct KillMoment {
  const char* name;
  bool afterTheSave;  // killed right after the save reached the disk, else just before it
  std::int32_t level;
  std::size_t played;
  const char* next;  // the scene the next run plays
};
void PrintTo(const KillMoment& m, std::ostream* out) { *out << m.name; }

class TutorialEndKill : public TutorialBookkeeping, public testing::WithParamInterface<KillMoment> {};

TEST_P(TutorialEndKill, LeavesTheOldStateOrTheNewOne) {
  WriteCatalogue({{"T1", kTutorial}, {"A", kDefault}, {"B", kDefault}});
  // The catalogue is written before the fork, so both processes use the same folders. The child
  // plays and dies; the parent starts its own game only after that.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StartGame();
    Frames(3);
    if (GetParam().afterTheSave) {
      // SIGKILL cannot be caught and runs no destructors, so the temporary folders and the save in
      // them stay for the parent.
      engine::SetPersistHook([](const std::filesystem::path&) { ::kill(::getpid(), SIGKILL); });
    } else {
      // The last listener of the level's end: the catalogue has recorded the tutorial.
      Game::LevelData().StateChanged.Subscribe(this, [](Larkspan::LevelState state, Larkspan::LevelData&) {
        if (state == Larkspan::LevelState::Ended) ::kill(::getpid(), SIGKILL);
      });
    }
    // Should the kill not come, the child leaves through _exit, which also skips the destructors
    // that would delete the parent's folders.
    Play(SceneHelper::SceneData()[0], GameResult::Win);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Without this check a child that ended normally could pass for a killed one.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;

  // The next run starts from what the kill left.
  StartGame();
  Frames(3);
  EXPECT_EQ(DataHelper::LevelNo(), GetParam().level);
  EXPECT_EQ(SceneHelper::PlayedTutorialScenes().size(), GetParam().played);
  EXPECT_EQ(KeyAt(DataHelper::LevelNo()), GetParam().next);
}

// Killed before the save, level 1 with nothing played gives T1 again. Killed after it, level 2
// with one played gives L = 1, the first remaining scene, A.
INSTANTIATE_TEST_SUITE_P(Moments, TutorialEndKill,
                         testing::Values(KillMoment{"BeforeTheSave", false, 1, 0, "T1"},
                                         KillMoment{"AfterTheSave", true, 2, 1, "A"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers a lost tutorial, a won ordinary level and a tutorial won twice. The second win is not
// merged with the first, and as P is the list's length, the duplicate counts in later queries.
TEST_F(TutorialBookkeeping, OnlyWonTutorialsCountAndEachWinAppends) {
  StartWith({{"T1", kTutorial}, {"A", kDefault}});
  const SceneDataPtr tutorial = SceneHelper::SceneData()[0];
  Play(tutorial, GameResult::Lose);
  EXPECT_TRUE(SceneHelper::PlayedTutorialScenes().empty());
  EXPECT_EQ(KeyAt(DataHelper::LevelNo()), "T1");  // the same tutorial comes again
  Play(SceneHelper::SceneData()[1], GameResult::Win);
  EXPECT_TRUE(SceneHelper::PlayedTutorialScenes().empty());
  Play(tutorial, GameResult::Win);
  Play(tutorial, GameResult::Win);
  EXPECT_EQ(SceneHelper::PlayedTutorialScenes().size(), 2u);
}

TEST_F(TutorialBookkeeping, TheListIsReadFromTheCurrentSaveRecord) {
  StartWith({{"T1", kTutorial}, {"A", kDefault}});
  Play(SceneHelper::SceneData()[0], GameResult::Win);
  ASSERT_EQ(SceneHelper::PlayedTutorialScenes().size(), 1u);
  // The reset must show at once, so the list may not be cached outside the save record.
  Game::ResetData();
  EXPECT_TRUE(SceneHelper::PlayedTutorialScenes().empty());
  // With nothing played, level 2 would give A; T1 shows that the level number went back as well.
  EXPECT_EQ(KeyAt(DataHelper::LevelNo()), "T1");
}

}  // namespace
