// The save file on a data folder that goes bad while the game runs: every failed
// save is an error naming the file and the cause, nothing throws, and the live record
// keeps the change; bytes that must be kept aside are replaced only once kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/device/Storage.h"
#include "tests/core/GameFixture.h"
#include "tests/engine/DataFolderFaults.h"

namespace {

namespace fs = std::filesystem;
using Larkspan::DataHelper;
using Larkspan::Game;
using testing::HasSubstr;
using testing_support::DataFolderFault;

class SaveFolderFault : public testing::TestWithParam<DataFolderFault> {
 protected:
  testing_support::TempFolder parent;
  fs::path data = parent.path() / "data";
  fs::path file = data / "Player.json";
  engine::Engine engine{{.dataFolder = data, .seed = 1, .logToStderr = false}};
  engine::LogCapture log;
};

TEST_P(SaveFolderFault, ASaveIsAnErrorNamingTheFileAndTheCause) {
  if (GetParam().needsPermissions && ::geteuid() == 0) GTEST_SKIP() << "permissions stop nothing as root";
  fs::create_directories(data);
  engine::RunStartupPhase(engine::StartupPhase::BeforeFirstScene);
  DataHelper::SetLevelNo(5);
  ASSERT_EQ(engine::FirstFailedSave(), nullptr);

  {
    const auto fault = GetParam().make(data);
    EXPECT_NO_THROW(DataHelper::SetLevelNo(6));
    EXPECT_NO_THROW(DataHelper::SetReviewPromptRequested(true));
    EXPECT_NO_THROW(DataHelper::LoadSaveFile(file.string()));
  }

  EXPECT_EQ(DataHelper::LevelNo(), 6) << "the live record keeps the change";
  ASSERT_NE(engine::FirstFailedSave(), nullptr);
  EXPECT_EQ(engine::FirstFailedSave()->file, file);
  EXPECT_THAT(engine::FirstFailedSave()->cause, HasSubstr(GetParam().cause));
  const auto errors = testing_support::Lines(log, engine::LogLevel::Error);
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
    return line.find("Could not save " + file.string()) == 0 && line.find(GetParam().cause) != std::string::npos;
  })) << testing::PrintToString(errors);
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFolderFault, testing::ValuesIn(testing_support::kDataFolderFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A save file with a member the game cannot read keeps its bytes aside before the
// first save replaces them. When no copy can be made, the original stays in place
// and the save fails; once a copy can be made, the save goes on.
TEST(SaveCopyAside, AFailedCopyKeepsTheOriginalInPlace) {
  const testing_support::TempFolder data;
  engine::Engine engine{{.dataFolder = data.path(), .seed = 1, .logToStderr = false}};
  engine::LogCapture log;
  // The save is reached through a link whose name is so long that no set-aside
  // name fits beside it, while the file it leads to has a short one.
  const fs::path target = data.path() / "Player.json";
  const std::string original =
      R"({"gameData": {"level": 12, "reviewPromptRequested": "yes", "playedTutorialScenes": []}})";
  testing_support::WriteBytes(target, original);
  const fs::path link = data.path() / (std::string(240, 's') + ".json");
  fs::create_symlink(target.filename(), link);

  Larkspan::Player player = DataHelper::LoadSaveFile(link.string());
  ASSERT_EQ(player.gameData.level, 12);
  player.gameData.level = 13;

  EXPECT_FALSE(DataHelper::SaveSaveFile(player, link.string()));
  EXPECT_EQ(testing_support::ReadBytes(target), original);
  ASSERT_NE(engine::FirstFailedSave(), nullptr);
  EXPECT_THAT(engine::FirstFailedSave()->cause, HasSubstr("could not be kept aside"));
  EXPECT_TRUE(log.Contains(
      engine::LogLevel::Error,
      "Could not save " + link.string() + ": the original could not be kept aside, so it is left in place"));

  // Through the short name a copy can be kept: the save goes on, the bytes survive.
  Larkspan::Player again = DataHelper::LoadSaveFile(target.string());
  again.gameData.level = 13;
  ASSERT_TRUE(DataHelper::SaveSaveFile(again, target.string()));
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(data.path())) {
    kept |= entry.path().filename().string().starts_with("Player.json.corrupt-") &&
            testing_support::ReadBytes(entry.path()) == original;
  }
  EXPECT_TRUE(kept);
}

}  // namespace
