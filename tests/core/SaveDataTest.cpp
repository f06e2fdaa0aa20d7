// The save record: start-up, the accessors, the file's shape and its round trip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ReviewPromptHandler.h"
#include "tests/core/GameFixture.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Larkspan::DataHelper;
using Larkspan::Game;
using Larkspan::MakeSceneData;
using Larkspan::SceneType;
using testing::ElementsAre;
using testing::IsEmpty;

// Runs start-up, the accessors and saving against a real file in the fixture's folder, and
// compares what ends up in memory, on disk and in the log. The checks go both ways: a change to
// the live record is read back from the file as JSON, and a text prepared by the test is read back
// as a Player. A prepared file has to be written before Boot, because the game loads its record
// there. Parsing with ordered_json keeps the members in file order, so Keys can check their order
// as well as their names.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// A record with every field away from its default.
Larkspan::Player FullRecord() {
  Larkspan::Player player;
  player.gameData.level = 7;
  player.gameData.reviewPromptRequested = true;
  // The scenes hold what is easy to lose in a round trip: quotes, a backslash, letters outside
  // ASCII, a key that is absent rather than empty, and both scene kinds.
  player.gameData.playedTutorialScenes = {MakeSceneData("Tutorial1", SceneType::Tutorial),
                                          MakeSceneData("Niveau \"été\" \\ 2", SceneType::Tutorial),
                                          MakeSceneData(std::nullopt, SceneType::Default)};
  player.settings.reviewPromptLevel = 5;
  player.settings.targetFramerate = 30;
  return player;
}

class SaveDataTest : public testing_support::GameFixture {};

// --- Start-up --------------------------------------------------------------

TEST_F(SaveDataTest, StartUpHooksAreRegisteredForTheirPhases) {
  const auto& hooks = engine::StartupHooks();
  // Gives nullopt for a name that isn't registered, so a missing hook fails the comparison below
  // instead of passing unnoticed.
  auto phaseOf = [&hooks](std::string_view name) -> std::optional<engine::StartupPhase> {
    for (const auto& hook : hooks) {
      if (hook.name == name) return hook.phase;
    }
    return std::nullopt;
  };
  EXPECT_EQ(phaseOf("Game.Init"), engine::StartupPhase::BeforeFirstScene);
  EXPECT_EQ(phaseOf("ReviewPromptHandler.Init"), engine::StartupPhase::AfterCodeLoaded);
}

TEST_F(SaveDataTest, FirstRunStartsOnANewRecordAndWritesNothing) {
  Boot();
  // Both loads happen at level 1, below the default review level 3, so no review request is due
  // and nothing has a reason to save.
  LoadLevel("Level1");
  LoadLevel("Level2");

  EXPECT_EQ(DataHelper::LevelNo(), 1);
  EXPECT_FALSE(DataHelper::ReviewPromptRequested());
  EXPECT_EQ(engine.targetFrameRate(), 60);
  EXPECT_EQ(Game::Player(), Larkspan::Player{});
  EXPECT_FALSE(fs::exists(SavePath()));
  EXPECT_THAT(saves, IsEmpty());
  EXPECT_THAT(log.Entries(), IsEmpty());
}

TEST_F(SaveDataTest, TheSaveFileSitsInTheDataFolder) {
  Boot();
  EXPECT_EQ(fs::path(Larkspan::GameTestAccess::FilePath()), SavePath());
}

TEST_F(SaveDataTest, StartUpAppliesTheSavedFrameRate) {
  WriteSaveJson(Json{{"settings", {{"reviewPromptLevel", 3}, {"targetFramerate", 30}}}});
  Boot();
  EXPECT_EQ(engine.targetFrameRate(), 30);
}

TEST_F(SaveDataTest, ALevelBelowOneIsReadAsStored) {
  WriteSaveJson(Json{{"gameData", {{"level", 0}}}});
  Boot();
  // Reading doesn't apply the lower limit of 1 that SetLevelNo applies, so code that uses LevelNo
  // can meet 0 from a file.
  EXPECT_EQ(DataHelper::LevelNo(), 0);
}

// --- Accessors --------------------------------------------------------------

struct LevelNoCase {
  std::int32_t value;
  std::int32_t stored;
};

// GoogleTest finds this by argument lookup and prints a failing case as "-7 -> 1"; without it the
// struct would show as raw bytes.
void PrintTo(const LevelNoCase& c, std::ostream* out) { *out << c.value << " -> " << c.stored; }

class SetLevelNoTest : public SaveDataTest, public testing::WithParamInterface<LevelNoCase> {};

TEST_P(SetLevelNoTest, StoresAtLeastOneAndSaves) {
  Boot();
  // The setter stores the larger of the value and 1: -7 becomes 1, 42 stays 42, and INT_MAX passes
  // through without overflow.
  DataHelper::SetLevelNo(GetParam().value);

  EXPECT_EQ(DataHelper::LevelNo(), GetParam().stored);
  // The row {1, 1} sets the level that a new record already has, and it must still save once: an
  // unchanged value is no reason to skip the write.
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(SaveJson()["gameData"]["level"], GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Table, SetLevelNoTest,
                         testing::Values(LevelNoCase{0, 1}, LevelNoCase{-7, 1}, LevelNoCase{INT_MIN, 1},
                                         LevelNoCase{1, 1}, LevelNoCase{42, 42}, LevelNoCase{INT_MAX, INT_MAX}));

TEST_F(SaveDataTest, SettingTheReviewFlagSaves) {
  Boot();
  DataHelper::SetReviewPromptRequested(true);
  EXPECT_EQ(SaveJson()["gameData"]["reviewPromptRequested"], true);

  DataHelper::SetReviewPromptRequested(false);
  EXPECT_EQ(SaveJson()["gameData"]["reviewPromptRequested"], false);
  EXPECT_EQ(saves.size(), 2u);
}

TEST_F(SaveDataTest, SubRecordsAreLiveAndReachTheFileWithTheNextSave) {
  Boot();
  // Both references point into the live record, so a write through them shows at once in LevelNo
  // and Player. Unlike the setters they don't save; the file appears only with the SaveData call
  // further down.
  Larkspan::GameData& data = DataHelper::Data();
  Larkspan::Settings& settings = DataHelper::Settings();
  data.level = 9;
  settings.reviewPromptLevel = 12;

  EXPECT_EQ(DataHelper::LevelNo(), 9);
  EXPECT_EQ(Game::Player().settings.reviewPromptLevel, 12);
  EXPECT_FALSE(fs::exists(SavePath()));

  Game::SaveData();
  EXPECT_EQ(SaveJson()["gameData"]["level"], 9);
  EXPECT_EQ(SaveJson()["settings"]["reviewPromptLevel"], 12);
}

TEST_F(SaveDataTest, ResetWritesOnlyDefaultsThenRaisesDataReset) {
  WriteSaveJson(Json(FullRecord()));
  Boot();
  ASSERT_EQ(Game::Player(), FullRecord());
  Json fileWhenRaised;
  // The handler reads the file while the event is being raised. Had the event come before the
  // write, it would have captured the old full record instead of the defaults.
  Game::DataReset().Subscribe(this, [&] { fileWhenRaised = SaveJson(); });

  Game::ResetData();

  // Comparing whole documents also catches a member left over from the old record, such as one of
  // its three scenes.
  const Json defaults = Json(Larkspan::Player{});
  EXPECT_EQ(SaveJson(), defaults);
  EXPECT_EQ(fileWhenRaised, defaults);
  EXPECT_EQ(Game::Player(), Larkspan::Player{});
  EXPECT_EQ(DataHelper::LevelNo(), 1);
  EXPECT_THAT(DataHelper::Data().playedTutorialScenes, IsEmpty());
}

// --- The file's shape --------------------------------------------------------

TEST_F(SaveDataTest, ANewRecordIsWrittenInTheDocumentedShape) {
  Boot();
  LoadLevel();
  Game::Start();
  Game::End(Larkspan::GameResult::Win);

  const std::string text = SaveText();
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";

  const Json json = Json::parse(text);
  // ElementsAre is strict about order and count, so adding, renaming or moving a member of the
  // record fails here and in the next two checks.
  EXPECT_THAT(Keys(json), ElementsAre("gameData", "settings"));
  EXPECT_THAT(Keys(json["gameData"]), ElementsAre("level", "reviewPromptRequested", "playedTutorialScenes"));
  EXPECT_THAT(Keys(json["settings"]), ElementsAre("reviewPromptLevel", "targetFramerate"));
  EXPECT_TRUE(json["gameData"]["level"].is_number_integer());
  // The record began at level 1 and the win added one. The review flag stays false because the
  // load took place before the win, at level 1.
  EXPECT_EQ(json["gameData"]["level"], 2);
  EXPECT_TRUE(json["gameData"]["reviewPromptRequested"].is_boolean());
  EXPECT_EQ(json["gameData"]["reviewPromptRequested"], false);
  EXPECT_EQ(json["gameData"]["playedTutorialScenes"], Json::array());
  EXPECT_EQ(json["settings"]["reviewPromptLevel"], 3);
  EXPECT_EQ(json["settings"]["targetFramerate"], 60);
}

TEST_F(SaveDataTest, TheFileIsIndentedWithOneMemberPerLine) {
  WriteSaveJson(Json(FullRecord()));
  Boot();
  Game::SaveData();

  std::istringstream lines(SaveText());
  int members = 0;
  for (std::string line; std::getline(lines, line);) {
    // Counts the colons on the whole line, which works because no text in FullRecord contains one.
    // Two members sharing a line would give 2.
    const auto colons = std::count(line.begin(), line.end(), ':');
    // Lines with only brackets or braces hold no member and are passed over.
    if (line.find("\":") == std::string::npos) continue;
    ++members;
    EXPECT_EQ(colons, 1) << line;
    EXPECT_EQ(line.front(), ' ') << "members are indented: " << line;
  }
  // 7 members of the records and 2 per tutorial scene.
  EXPECT_EQ(members, 7 + 2 * 3);
}

TEST_F(SaveDataTest, TwoWonTutorialsAreListedInTheOrderWon) {
  Boot();
  for (const char* key : {"TutorialA", "TutorialB"}) {
    // What the catalogue does on a won tutorial.
    DataHelper::Data().playedTutorialScenes.push_back(MakeSceneData(key, SceneType::Tutorial));
    Game::SaveData();
  }

  const Json played = SaveJson()["gameData"]["playedTutorialScenes"];
  ASSERT_EQ(played.size(), 2u);
  // The kind is stored as a number, 1 for Tutorial, so renumbering SceneType would change the
  // meaning of existing files.
  EXPECT_EQ(played[0], (Json{{"runtimeKey", "TutorialA"}, {"sceneType", 1}}));
  EXPECT_EQ(played[1], (Json{{"runtimeKey", "TutorialB"}, {"sceneType", 1}}));
  EXPECT_THAT(Keys(played[0]), ElementsAre("runtimeKey", "sceneType"));
  EXPECT_TRUE(played[0]["sceneType"].is_number_integer());
}

TEST_F(SaveDataTest, TextIsWrittenAsUtf8) {
  Boot();
  DataHelper::Data().playedTutorialScenes.push_back(MakeSceneData("Niveau_été", SceneType::Tutorial));
  Game::SaveData();

  EXPECT_NE(SaveText().find("Niveau_été"), std::string::npos) << SaveText();
}

TEST_F(SaveDataTest, AKeyWithInvalidUtf8StillSaves) {
  Boot();
  DataHelper::Data().playedTutorialScenes.push_back(MakeSceneData("Bad\xFFKey", SceneType::Tutorial));
  DataHelper::SetLevelNo(4);

  EXPECT_THAT(Errors(), IsEmpty());
  const Json json = SaveJson();  // parses: the file is valid UTF-8
  EXPECT_EQ(json["gameData"]["level"], 4);
  // The byte FF can't occur in UTF-8. It is written as the replacement character U+FFFD, which is
  // the three bytes EF BF BD, and the text on both sides of it survives.
  EXPECT_EQ(json["gameData"]["playedTutorialScenes"][0]["runtimeKey"], "Bad\xEF\xBF\xBDKey");
}

// --- Round trip ------------------------------------------------------------

TEST_F(SaveDataTest, AFileWrittenByTheGameReadsBackEqualInTheNextRun) {
  Boot();
  Game::Player() = FullRecord();
  Game::SaveData();

  // A second engine on the same folder stands for the next run. Boot then loads the record from
  // the file, and the saved frame rate arrives at this newer engine.
  engine::Engine nextRun{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
  Boot();

  EXPECT_EQ(Game::Player(), FullRecord());
  EXPECT_EQ(nextRun.targetFrameRate(), 30);
  // A read-back record matches the catalogue's record of the same key and kind.
  const auto& played = DataHelper::Data().playedTutorialScenes;
  ASSERT_EQ(played.size(), 3u);
  EXPECT_TRUE(Larkspan::SameScene(played[0], MakeSceneData("Tutorial1", SceneType::Tutorial)));
  // The key alone doesn't make two scenes the same: an equal key with another kind is a different
  // scene.
  EXPECT_FALSE(Larkspan::SameScene(played[0], MakeSceneData("Tutorial1", SceneType::Default)));
  EXPECT_FALSE(played[2]->runtimeKey.has_value());
}

TEST_F(SaveDataTest, TrySaveAndTryLoadWorkForAnyRecord) {
  const std::string path = (folder.path() / "settings.json").string();
  // A Settings object goes through the same two calls as a whole Player, so neither call depends
  // on the shape of the full record.
  const Larkspan::Settings written{.reviewPromptLevel = 8, .targetFramerate = 120};

  ASSERT_TRUE(DataHelper::TrySave(written, path));
  std::optional<Larkspan::Settings> read;
  ASSERT_TRUE(DataHelper::TryLoad(read, path));

  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, written);
}

TEST_F(SaveDataTest, TryLoadWithoutAFileGivesNothingQuietly) {
  // Starts with a value on purpose: a load that finds no file must empty the optional, not leave
  // an earlier record in it.
  std::optional<Larkspan::Player> read = Larkspan::Player{};

  EXPECT_FALSE(DataHelper::TryLoad(read, SavePath().string()));
  EXPECT_FALSE(read.has_value());
  EXPECT_THAT(log.Entries(), IsEmpty());
}

// --- Files the game did not write ---------------------------------------------

struct ReadCase {
  // Becomes part of the test's name, so it has to be unique in the table and free of spaces and
  // dashes.
  const char* name;
  std::string text;
  Larkspan::Player expected;
};

// Starts from a default Player, so each row spells out only the members its text sets. The
// parameter is a plain function pointer, which accepts a lambda only if it captures nothing.
Larkspan::Player With(void (*change)(Larkspan::Player&)) {
  Larkspan::Player player;
  change(player);
  return player;
}

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// Each text is readable, so none may log an error. Absent members take defaults, a scene without a
// kind becomes Default, a null scene is dropped, and numbers such as -2 and 0 are kept as they
// stand.
const ReadCase kReadCases[] = {
    {"EmptyObject", "{}", {}},
    {"OnlyLevel", R"({"gameData": {"level": 4}})", With([](Larkspan::Player& p) { p.gameData.level = 4; })},
    {"OnlySettings", R"({"settings": {"targetFramerate": 30}})",
     With([](Larkspan::Player& p) { p.settings.targetFramerate = 30; })},
    {"UnknownMembersIgnored", R"({"gameData": {"level": 2, "coins": 5}, "extra": [1, 2]})",
     With([](Larkspan::Player& p) { p.gameData.level = 2; })},
    {"SceneWithoutKind", R"({"gameData": {"playedTutorialScenes": [{"runtimeKey": "T1"}]}})",
     With([](Larkspan::Player& p) { p.gameData.playedTutorialScenes = {MakeSceneData("T1", SceneType::Default)}; })},
    {"NullScenesDropped", R"({"gameData": {"playedTutorialScenes": [null, {"runtimeKey": "T1", "sceneType": 1}]}})",
     With([](Larkspan::Player& p) { p.gameData.playedTutorialScenes = {MakeSceneData("T1", SceneType::Tutorial)}; })},
    {"ByteOrderMark", "\xEF\xBB\xBF{\"gameData\": {\"level\": 6}}",
     With([](Larkspan::Player& p) { p.gameData.level = 6; })},
    {"CompactAndReordered",
     R"({"settings":{"reviewPromptLevel":-2,"targetFramerate":0},"gameData":{"reviewPromptRequested":true}})",
     With([](Larkspan::Player& p) {
       p.settings.reviewPromptLevel = -2;
       p.settings.targetFramerate = 0;
       p.gameData.reviewPromptRequested = true;
     })},
};

class ReadSaveTest : public SaveDataTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadSaveTest, MissingMembersTakeTheirDefaults) {
  WriteSave(GetParam().text);
  Boot();

  EXPECT_EQ(Game::Player(), GetParam().expected);
  EXPECT_THAT(Errors(), IsEmpty());
  EXPECT_EQ(SaveText(), GetParam().text) << "reading leaves the file alone";
}

INSTANTIATE_TEST_SUITE_P(Table, ReadSaveTest, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

}  // namespace
