// The save file is never lost or left half-written: writes go through a temporary
// file that replaces the old one in one step, files that are not a save record at
// all are moved aside, and a missing folder writes nothing. Files with single bad
// members: SaveMemberTest.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/device/Storage.h"
#include "tests/core/GameFixture.h"
#include "tests/engine/FullStorage.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Larkspan::DataHelper;
using Larkspan::Game;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

// Puts the save path into a bad state, lets the game load or save, and then checks the error log,
// the live record and the complete list of files in the folder. That list is what exposes a
// leftover temporary file or a lost copy. When the trouble starts decides the outcome: an unusable
// file present at Boot is moved aside and the game starts on defaults, while a save that fails
// later leaves what is on disk and keeps the change in memory. The last group has no data folder
// at all and uses a fixture of its own.
std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted before ElementsAre compares
  // them.
  std::sort(names.begin(), names.end());
  return names;
}

// "Player.json.corrupt-<unix time>", with "-<n>" when that name was taken.
bool IsSetAsideName(const std::string& name) {
  const std::string prefix = "Player.json.corrupt-";
  // The bare prefix is refused, since a set-aside name must carry a time.
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  const std::string rest = name.substr(prefix.size());
  const auto digits = [](const std::string& part) {
    // The empty check is needed because all_of is true for an empty range; without it a name
    // ending in a dash would pass.
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const auto dash = rest.find('-');
  // For the rest "1700000000-2" the dash is at 10, and "1700000000" and "2" are both digits, so it
  // passes. A second dash, as in "17-2-3", leaves "2-3" as the last part and fails.
  return dash == std::string::npos ? digits(rest) : digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

// Tells whether a path still leads to the same file: writing in place keeps the inode number,
// while renaming another file over the path changes it. If stat fails, the test is marked as
// failed and 0 is returned.
ino_t Inode(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_ino;
}

class SaveFileSafetyTest : public testing_support::GameFixture {
 protected:
  // A save file that the game wrote in an earlier run.
  void WriteEarlierSave(std::int32_t level) {
    Larkspan::Player player;
    player.gameData.level = level;
    WriteSave(Json(player).dump(2));
  }
};

// --- Writing ---------------------------------------------------------------

TEST_F(SaveFileSafetyTest, ASaveReplacesTheFileInsteadOfRewritingIt) {
  WriteEarlierSave(3);
  const std::string before = SaveText();
  const ino_t inodeBefore = Inode(SavePath());
  // The open stream keeps the old file alive after its name is taken over, so its bytes can still
  // be read and its inode number can't be given to the new file.
  std::ifstream reader(SavePath(), std::ios::binary);  // a reader that opened the old file
  Boot();

  DataHelper::SetLevelNo(4);

  EXPECT_NE(Inode(SavePath()), inodeBefore);
  std::ostringstream old;
  old << reader.rdbuf();
  EXPECT_EQ(old.str(), before) << "the old file was not truncated or rewritten in place";
  EXPECT_EQ(SaveJson()["gameData"]["level"], 4);
  EXPECT_THAT(FileNames(folder.path()), ElementsAre("Player.json")) << "no temporary file is left";
}

TEST_F(SaveFileSafetyTest, AFailedWriteKeepsTheOldFileAndTheLiveChange) {
  WriteEarlierSave(3);
  const std::string before = SaveText();
  Boot();
  {
    // Lives only to the end of this block, so the later SaveData call finds working storage again.
    const testing_support::FullStorage full;  // the temporary file cannot be written
    DataHelper::SetLevelNo(5);
  }

  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(SavePath().string()));
  EXPECT_EQ(SaveText(), before);
  EXPECT_EQ(DataHelper::LevelNo(), 5);
  EXPECT_THAT(FileNames(folder.path()), ElementsAre("Player.json")) << "no temporary file is left";

  // The change reaches the file with the next save that succeeds.
  Game::SaveData();
  EXPECT_EQ(SaveJson()["gameData"]["level"], 5);
}

TEST_F(SaveFileSafetyTest, AFailedReplaceLeavesNoTemporaryFile) {
  Boot();
  // Made after Boot, since a folder found during the load would be moved aside. Here the temporary
  // file can be written, but it can't be renamed over a folder, so the last step of the save is
  // the one that fails.
  fs::create_directories(SavePath() / "keep");  // something that cannot be replaced by a file

  DataHelper::SetLevelNo(2);

  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(SavePath().string()));
  EXPECT_THAT(FileNames(folder.path()), ElementsAre("Player.json")) << "no temporary file is left";
  EXPECT_TRUE(fs::is_directory(SavePath() / "keep"));
}

TEST_F(SaveFileSafetyTest, AReadOnlyFolderKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop writes as root";
  WriteEarlierSave(3);
  const std::string before = SaveText();
  Boot();
  // Creating or renaming an entry needs write permission on the folder, so without it the save
  // can't set up its temporary file.
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);

  DataHelper::SetLevelNo(5);

  // Restored before the assertions, because a failing ASSERT leaves the test at once and would
  // leave behind a folder whose contents can't be deleted.
  fs::permissions(folder.path(), fs::perms::owner_all);
  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(SavePath().string()));
  EXPECT_EQ(SaveText(), before);
  EXPECT_EQ(DataHelper::LevelNo(), 5);
}

// --- Reading a file that is not a save -------------------------------------------

struct UnreadableCase {
  const char* name;
  std::string text;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

// Some rows aren't JSON, others are JSON of the wrong shape. 1e400 is well-formed, but the largest
// double is about 1.8e308, so the parser refuses the number and with it the whole file.
const UnreadableCase kUnreadableCases[] = {
    {"Empty", ""},
    {"NotJson", "level=3"},
    {"HalfWritten", R"({"gameData": {"level": 4, "reviewPromptReq)"},
    {"TopLevelArray", "[]"},
    {"TopLevelNumber", "5"},
    {"TopLevelNull", "null"},
    {"GameDataNotAnObject", R"({"gameData": 5})"},
    {"SettingsNotAnObject", R"({"settings": "fast"})"},
    {"NumberBeyondADouble", R"({"gameData": {"level": 1e400}})"},
};

class UnreadableSaveTest : public SaveFileSafetyTest, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSaveTest, IsMovedAsideAndTheGameStartsAfresh) {
  WriteSave(GetParam().text);

  Boot();

  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(SavePath().string()));
  EXPECT_EQ(Game::Player(), Larkspan::Player{});
  EXPECT_EQ(engine.targetFrameRate(), 60);
  const auto names = FileNames(folder.path());
  // One file means that the original was moved, not copied, and that loading didn't write a new
  // save in its place.
  ASSERT_THAT(names, SizeIs(1));
  EXPECT_TRUE(IsSetAsideName(names[0])) << names[0];
  EXPECT_EQ(testing_support::ReadBytes(folder.path() / names[0]), GetParam().text) << "nothing is lost";

  // The next save writes a new file beside the copy.
  DataHelper::SetLevelNo(2);
  EXPECT_EQ(SaveJson()["gameData"]["level"], 2);
  EXPECT_THAT(FileNames(folder.path()), SizeIs(2));
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableSaveTest, testing::ValuesIn(kUnreadableCases),
                         [](const testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

TEST_F(SaveFileSafetyTest, TwoUnreadableFilesInOneSecondAreBothKept) {
  WriteSave("first");
  Boot();
  {
    // Two start-ups this close together normally fall in the same second and want the same
    // set-aside name. The second must not overwrite the first copy.
    engine::Engine nextRun{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
    WriteSave("second");
    Boot();
  }

  std::vector<std::string> contents;
  for (const auto& name : FileNames(folder.path())) {
    contents.push_back(testing_support::ReadBytes(folder.path() / name));
  }
  // Compares contents instead of names, so the test also holds when the clock ticks over between
  // the two runs.
  std::sort(contents.begin(), contents.end());
  EXPECT_THAT(contents, ElementsAre("first", "second"));
}

TEST_F(SaveFileSafetyTest, AFolderInPlaceOfTheFileIsMovedAside) {
  fs::create_directories(SavePath() / "keep");

  // The load clears the path by moving the folder aside, which is why the save that follows can
  // succeed.
  Boot();
  DataHelper::SetLevelNo(2);

  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(SavePath().string()));
  EXPECT_EQ(SaveJson()["gameData"]["level"], 2);
  EXPECT_THAT(FileNames(folder.path()), SizeIs(2));
}

TEST_F(SaveFileSafetyTest, AFileThatCannotBeOpenedIsMovedAside) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop reads as root";
  WriteEarlierSave(6);
  // Takes away the right to open the file, but renaming depends on the folder's permissions, so it
  // can still be moved aside.
  fs::permissions(SavePath(), fs::perms::none);

  Boot();

  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(SavePath().string()));
  EXPECT_FALSE(fs::exists(SavePath()));
  // Level 6 couldn't be read, so the game runs on the default level 1.
  EXPECT_EQ(DataHelper::LevelNo(), 1);
}

// --- A missing data folder ----------------------------------------------------

class MissingFolderTest : public ::testing::Test {
 protected:
  testing_support::TempFolder parent;
  // Members are built in the order they are declared: the path needs parent, and the engine needs
  // the path. Nothing creates this folder.
  fs::path missing = parent.path() / "missing";
  engine::Engine engine{{.dataFolder = missing, .seed = 1, .logToStderr = false}};
  engine::LogCapture log;
};

TEST_F(MissingFolderTest, SavesLogAndWriteNothingButKeepTheChange) {
  engine::RunStartupPhase(engine::StartupPhase::BeforeFirstScene);
  engine::RunStartupPhase(engine::StartupPhase::AfterCodeLoaded);
  EXPECT_THAT(log.Entries(), IsEmpty()) << "no file at start-up is no error";

  DataHelper::SetLevelNo(3);
  DataHelper::SetReviewPromptRequested(true);
  Game::ResetData();
  DataHelper::SetLevelNo(2);

  // Each failed save: the fixed text, then the file and the cause.
  const std::string cause = "Could not save " + (missing / "Player.json").string() + ": no folder " + missing.string();
  std::vector<std::string> expected;
  // Four calls try to save, the reset among them, and each logs two errors, so exactly eight lines
  // are expected in this order.
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {"Directory does not exists", cause});
  EXPECT_EQ(testing_support::Lines(log, engine::LogLevel::Error), expected);
  ASSERT_NE(engine::FirstFailedSave(), nullptr);
  EXPECT_EQ(engine::FirstFailedSave()->file, missing / "Player.json");
  EXPECT_FALSE(fs::exists(missing)) << "the folder is not created";
  // The reset put the level back to 1 after the 3, and the last call set 2: memory follows each
  // change though none reached the disk.
  EXPECT_EQ(DataHelper::LevelNo(), 2);
}

TEST_F(MissingFolderTest, TrySaveReportsFailure) {
  EXPECT_FALSE(DataHelper::TrySave(Larkspan::Player{}, (missing / "Player.json").string()));
  EXPECT_FALSE(DataHelper::TrySave(Larkspan::Player{}, (missing / "deeper" / "Player.json").string()));
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(MissingFolderTest, APathWithoutAFolderWritesNothing) {
  // A bare name has no folder part and would land in the working directory. The process id keeps
  // test runs at the same time from meeting on one name.
  const std::string bare = "ledger-dash-bare-save-" + std::to_string(::getpid()) + ".json";

  EXPECT_FALSE(DataHelper::TrySave(Larkspan::Player{}, bare));

  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Directory does not exists"));
  EXPECT_FALSE(fs::exists(bare));
}

}  // namespace
