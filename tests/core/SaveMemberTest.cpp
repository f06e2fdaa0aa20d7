// A save file with a bad member costs the player only that member: it reads as its
// default with one error naming the file and the member, the other members keep
// their values, and the file's bytes are kept aside before the first save replaces
// them. Also: the generic reader leaves files alone, and a save file that is a link
// is read and written as the same file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/core/GameFixture.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Larkspan::DataHelper;
using Larkspan::Game;
using Larkspan::MakeSceneData;
using Larkspan::SceneType;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

// The directory iterator gives names in no fixed order, so they are sorted before a test compares
// them. It does not descend: a subfolder counts as one name.
std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SetAside(const fs::path& folder) {
  std::vector<std::string> names;
  // Only the start of the name is matched, so a test can count the copies without knowing what the
  // writer puts after the dash. The names stay sorted, as FileNames gave them.
  for (const auto& name : FileNames(folder)) {
    if (name.starts_with("Player.json.corrupt-")) names.push_back(name);
  }
  return names;
}

// A record with every member away from its default.
Larkspan::Player Progress() {
  Larkspan::Player player;
  // The table's expect functions show the defaults: level 1, flag false, no scenes, review level
  // 3, frame rate 60. Since no value here equals its default, a good member that was reset by
  // mistake breaks the comparison of records.
  player.gameData.level = 7;
  player.gameData.reviewPromptRequested = true;
  // Two scenes, so that a bad entry can be dropped while the other one is seen to stay, whichever
  // of the two it is.
  player.gameData.playedTutorialScenes = {MakeSceneData("Tutorial1", SceneType::Tutorial),
                                          MakeSceneData("Tutorial2", SceneType::Tutorial)};
  player.settings.reviewPromptLevel = 5;
  player.settings.targetFramerate = 30;
  return player;
}

struct BadMember {
  const char* name;
  const char* pointer;                // the member replaced, as a JSON pointer
  Json value;                         // what stands there instead
  const char* member;                 // how the error names it
  void (*expect)(Larkspan::Player&);  // Progress() with the member at its default
};
// GoogleTest finds this by argument lookup and prints the row's name in place of the struct's raw
// bytes.
void PrintTo(const BadMember& c, std::ostream* out) { *out << c.name; }

// The large numbers catch silent narrowing. 4294967296 is 2^32 and becomes 0 in 32 bits;
// 18446744073709551615 is 2^64-1 and becomes -1 when read as signed. 4294967297 becomes 1, which
// is the Tutorial kind already there, so a narrowing reader would seem to work. In the same way
// the flag's 1 would convert to the true it replaces. A bad scene, or a bad member inside one,
// costs that whole entry: index 0 leaves Tutorial2, index 1 leaves Tutorial1.
const BadMember kBadMembers[] = {
    {"FrameRateAsText", "/settings/targetFramerate", "30", "settings.targetFramerate",
     [](Larkspan::Player& p) { p.settings.targetFramerate = 60; }},
    {"ReviewLevelNull", "/settings/reviewPromptLevel", nullptr, "settings.reviewPromptLevel",
     [](Larkspan::Player& p) { p.settings.reviewPromptLevel = 3; }},
    {"LevelAsText", "/gameData/level", "two", "gameData.level", [](Larkspan::Player& p) { p.gameData.level = 1; }},
    {"LevelAsFraction", "/gameData/level", 1.5, "gameData.level", [](Larkspan::Player& p) { p.gameData.level = 1; }},
    {"LevelTooLarge", "/gameData/level", 4294967296LL, "gameData.level",
     [](Larkspan::Player& p) { p.gameData.level = 1; }},
    {"LevelWrapsWhenReadSigned", "/gameData/level", 18446744073709551615ULL, "gameData.level",
     [](Larkspan::Player& p) { p.gameData.level = 1; }},
    {"LevelAsAnObject", "/gameData/level", Json::object({{"value", 7}}), "gameData.level",
     [](Larkspan::Player& p) { p.gameData.level = 1; }},
    {"FlagAsNumber", "/gameData/reviewPromptRequested", 1, "gameData.reviewPromptRequested",
     [](Larkspan::Player& p) { p.gameData.reviewPromptRequested = false; }},
    {"ScenesNotAnArray", "/gameData/playedTutorialScenes", Json::object(), "gameData.playedTutorialScenes",
     [](Larkspan::Player& p) { p.gameData.playedTutorialScenes.clear(); }},
    {"SceneNotAnObject", "/gameData/playedTutorialScenes/0", "Tutorial1", "gameData.playedTutorialScenes[0]",
     [](Larkspan::Player& p) { p.gameData.playedTutorialScenes.erase(p.gameData.playedTutorialScenes.begin()); }},
    {"SceneKeyNotText", "/gameData/playedTutorialScenes/1/runtimeKey", 3, "gameData.playedTutorialScenes[1].runtimeKey",
     [](Larkspan::Player& p) { p.gameData.playedTutorialScenes.pop_back(); }},
    {"SceneKindTooLarge", "/gameData/playedTutorialScenes/1/sceneType", 4294967297LL,
     "gameData.playedTutorialScenes[1].sceneType",
     [](Larkspan::Player& p) { p.gameData.playedTutorialScenes.pop_back(); }},
};

class SaveMemberTest : public testing_support::GameFixture {};

// The parameter comes from WithParamInterface because TestWithParam would bring in a second
// testing::Test base beside the fixture's.
class BadMemberTest : public SaveMemberTest, public testing::WithParamInterface<BadMember> {};

TEST_P(BadMemberTest, ReadsAsItsDefaultAndTheRestIsKept) {
  Json file = Json(Progress());
  // The pointer replaces one value in place, and a number in it indexes an array:
  // "/gameData/playedTutorialScenes/0" is the first scene. The file must be written before Boot,
  // which is what reads it.
  file[Json::json_pointer(GetParam().pointer)] = GetParam().value;
  const std::string original = file.dump(2);
  WriteSave(original);
  Larkspan::Player expected = Progress();
  GetParam().expect(expected);

  Boot();

  EXPECT_EQ(Game::Player(), expected);
  // The engine must run at the rate the record ended up with: 60 for the row that spoils the frame
  // rate, 30 for the others.
  EXPECT_EQ(engine.targetFrameRate(), expected.settings.targetFramerate);
  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(SavePath().string()));
  // The quotes make the match exact: an error naming only "gameData.playedTutorialScenes" does not
  // satisfy a row that expects the same name with [0] after it.
  EXPECT_THAT(Errors()[0], HasSubstr(std::string("\"") + GetParam().member + "\""));
  EXPECT_EQ(SaveText(), original) << "loading writes nothing";
  EXPECT_THAT(SetAside(folder.path()), IsEmpty()) << "nothing is set aside before a save";

  // The first save keeps the original bytes aside, then writes the record.
  DataHelper::SetLevelNo(9);
  const auto aside = SetAside(folder.path());
  ASSERT_THAT(aside, SizeIs(1));
  EXPECT_EQ(testing_support::ReadBytes(folder.path() / aside[0]), original);
  // The new level overwrites whatever was read. In the rows that spoil another member, the saved
  // file therefore holds that member's default next to level 9.
  expected.gameData.level = 9;
  EXPECT_EQ(SaveJson(), Json(expected));

  // Later saves add no copies, and the next run reads the file without a word.
  DataHelper::SetLevelNo(10);
  EXPECT_THAT(SetAside(folder.path()), SizeIs(1));
  // A second engine on the same folder stands for a restart. The log capture exists before Boot,
  // so that anything loading reports would be seen.
  engine::Engine nextRun{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
  engine::LogCapture nextLog;
  Boot();
  EXPECT_EQ(DataHelper::LevelNo(), 10);
  EXPECT_THAT(nextLog.Entries(), IsEmpty());
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadMemberTest, testing::ValuesIn(kBadMembers),
                         [](const testing::TestParamInfo<BadMember>& info) { return info.param.name; });

// The indexes also fix the order of the errors: gameData comes before settings, and
// reviewPromptLevel before targetFramerate, although the frame rate is spoiled first here.
TEST_F(SaveMemberTest, EachBadMemberHasItsOwnError) {
  Json file = Json(Progress());
  file["gameData"]["level"] = "seven";
  file["settings"]["targetFramerate"] = true;
  // The array holds a valid level, yet a list of one number must not be taken for the number.
  file["settings"]["reviewPromptLevel"] = Json::array({5});
  WriteSave(file.dump(2));

  Boot();

  ASSERT_THAT(Errors(), SizeIs(3));
  EXPECT_THAT(Errors()[0], HasSubstr("\"gameData.level\" is the string \"seven\", not an integer; it reads as 1"));
  EXPECT_THAT(Errors()[1], HasSubstr("\"settings.reviewPromptLevel\""));
  EXPECT_THAT(Errors()[2], HasSubstr("\"settings.targetFramerate\" is true"));
  EXPECT_TRUE(DataHelper::ReviewPromptRequested()) << "the good members keep their values";
  EXPECT_THAT(DataHelper::Data().playedTutorialScenes, SizeIs(2));
}

// A reset writes the record without a level being set, so this covers a second way in which the
// damaged file could be replaced.
TEST_F(SaveMemberTest, AResetAlsoKeepsTheOriginalAside) {
  Json file = Json(Progress());
  file["gameData"]["level"] = "seven";
  WriteSave(file.dump(2));
  Boot();

  Game::ResetData();

  ASSERT_THAT(SetAside(folder.path()), SizeIs(1));
  EXPECT_EQ(SaveJson(), Json(Larkspan::Player{}));
}

// --- The generic reader -------------------------------------------------------------

TEST_F(SaveMemberTest, TryLoadReportsAFileItCannotReadAndLeavesItAlone) {
  const fs::path path = folder.path() / "record.json";
  // Three ways to fail: text that does not parse, a member of the wrong type, and an array in
  // place of an object. Unlike the read at boot, one bad member here fails the whole load.
  for (const char* text : {"not json", R"({"level": "two"})", "[]"}) {
    testing_support::WriteBytes(path, text);
    // It starts with a value, so the later check proves that a failed load empties it.
    std::optional<Larkspan::GameData> read = Larkspan::GameData{};
    // Without this the second round would also count the first round's error.
    log.Clear();

    EXPECT_FALSE(DataHelper::TryLoad(read, path.string())) << text;

    EXPECT_FALSE(read.has_value());
    ASSERT_THAT(Errors(), SizeIs(1)) << text;
    EXPECT_THAT(Errors()[0], HasSubstr(path.string()));
    EXPECT_EQ(testing_support::ReadBytes(path), text) << "the file stays where it is";
    // Boot is not called in this test, so the record is the only file expected; a copy set aside
    // would show up as a second name.
    EXPECT_THAT(FileNames(folder.path()), ElementsAre("record.json"));
  }
}

// --- A save file that is a link -----------------------------------------------------

TEST_F(SaveMemberTest, ALinkedSaveFileIsReadAndWrittenAsOneFile) {
  testing_support::TempFolder elsewhere;
  const fs::path real = elsewhere.path() / "Real.json";
  Larkspan::Player earlier = Progress();
  testing_support::WriteBytes(real, Json(earlier).dump(2));
  fs::create_symlink(real, SavePath());

  Boot();
  EXPECT_EQ(DataHelper::LevelNo(), 7);
  DataHelper::SetLevelNo(8);

  EXPECT_THAT(Errors(), IsEmpty());
  // Renaming a finished file over the link's own path would turn the link into a plain file and
  // leave the target at level 7. This check and the next rule that out.
  EXPECT_TRUE(fs::is_symlink(SavePath()));
  EXPECT_EQ(Json::parse(testing_support::ReadBytes(real))["gameData"]["level"], 8);
  engine::Engine nextRun{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
  engine::LogCapture nextLog;
  Boot();
  EXPECT_EQ(DataHelper::LevelNo(), 8);
  EXPECT_THAT(nextLog.Entries(), IsEmpty());
}

TEST_F(SaveMemberTest, ALinkToNoFileStartsAfreshAndTheFirstSaveCreatesItsTarget) {
  testing_support::TempFolder elsewhere;
  const fs::path real = elsewhere.path() / "Real.json";
  // The target does not exist yet. A link to nothing must count as no save at all: defaults, no
  // error, and no failure when the first save goes through it.
  fs::create_symlink(real, SavePath());

  Boot();
  EXPECT_EQ(DataHelper::LevelNo(), 1);
  DataHelper::SetLevelNo(2);

  EXPECT_THAT(Errors(), IsEmpty());
  EXPECT_TRUE(fs::is_symlink(SavePath()));
  EXPECT_EQ(Json::parse(testing_support::ReadBytes(real))["gameData"]["level"], 2);
}

TEST_F(SaveMemberTest, AFolderAtTheOldTemporaryNameDoesNotBlockSaves) {
  // The inner folder matters: a folder that is not empty cannot be deleted by a plain remove, nor
  // can it be opened as a file to write.
  fs::create_directories(folder.path() / "Player.json.tmp" / "inside");
  Boot();

  // Two saves, so that both creating the file and replacing an existing one are tried.
  DataHelper::SetLevelNo(2);
  DataHelper::SetLevelNo(3);

  EXPECT_THAT(Errors(), IsEmpty());
  EXPECT_EQ(SaveJson()["gameData"]["level"], 3);
}

}  // namespace
