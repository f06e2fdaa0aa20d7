// A save killed at any moment leaves the old record or the new one, and the game's
// own load reads it: a child process saves in a loop and is killed with SIGKILL at
// random moments, a few hundred times.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/core/GameFixture.h"

namespace {

namespace fs = std::filesystem;
using Larkspan::Game;

constexpr int kKills = 300;

// Every member follows from the level, so a record pieced together from two saves
// shows. Some records hold many scenes, so a save takes more than one write.
Larkspan::Player RecordFor(std::int32_t level) {
  Larkspan::Player player;
  player.gameData.level = level;
  player.gameData.reviewPromptRequested = level % 2 == 1;
  for (int i = 0; i < level % 200; ++i) {
    player.gameData.playedTutorialScenes.push_back(Larkspan::MakeSceneData(
        "Scenes/Tutorial" + std::to_string(level) + "-" + std::to_string(i), Larkspan::SceneType::Tutorial));
  }
  player.settings.reviewPromptLevel = level % 7;
  player.settings.targetFramerate = 30 + level % 91;
  return player;
}

bool HasTemporaryLeftover(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("Player.json.tmp-")) return true;
  }
  return false;
}

class SaveCrashTest : public testing_support::GameFixture {};

TEST_F(SaveCrashTest, AKilledSaveLeavesTheOldOrTheNewRecord) {
  Boot();
  Game::Player() = RecordFor(1);
  Game::SaveData();
  std::mt19937 random(20240613);
  std::int32_t last = 1;
  int advanced = 0;
  int interrupted = 0;

  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child saves the records after the last one read, one after another,
      // through the game's own save, until it is killed.
      for (std::int32_t level = last + 1;; ++level) {
        Game::Player() = RecordFor(level);
        Game::SaveData();
      }
    }
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 4000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;
    interrupted += HasTemporaryLeftover(folder.path());

    // The next run starts from whatever the kill left.
    engine::Engine nextRun{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
    engine::LogCapture nextLog;
    Boot();
    const Larkspan::Player& loaded = Game::Player();
    ASSERT_TRUE(nextLog.Entries().empty()) << "kill " << kill << ": " << nextLog.Entries()[0].text;
    ASSERT_GE(loaded.gameData.level, last) << "kill " << kill << ": an older record came back";
    ASSERT_EQ(loaded, RecordFor(loaded.gameData.level)) << "kill " << kill << ": a record pieced together";
    advanced += loaded.gameData.level > last;
    last = loaded.gameData.level;
  }

  EXPECT_GT(advanced, 0) << "no save finished between two kills";
  EXPECT_GT(interrupted, 0) << "no kill landed inside a save";
  RecordProperty("kills_inside_a_save", interrupted);
  RecordProperty("kills_after_progress", advanced);
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("Player.json.corrupt-")) << entry.path();
  }
}

}  // namespace
