// A headless run of the real content: the platform opens the splash, the splash
// loads the saved level's scene through the catalogue, the level record is Loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/DataHelper.h"
#include "core/Game.h"
#include "engine/base/Log.h"
#include "engine/content/SceneManager.h"
#include "engine/Startup.h"
#include "engine/content/AssetStreaming.h"
#include "scenes/SceneHandler.h"
#include "scenes/SceneHelper.h"
#include "scenes/SplashTimeline.h"
#include "tests/support/ContentSupport.h"

namespace {

using Larkspan::Game;
using Larkspan::LevelState;
using testing_support::EngineFixture;

class EndToEnd : public EngineFixture, public ::testing::WithParamInterface<bool> {
 protected:
  EndToEnd() {
    engine.SetRealClock([this] { return engine.time().unscaledTime(); });
    engine::AssetStreaming::Current().SetContentFolder(std::filesystem::path(LEDGER_SOURCE_DIR) / "content");
    sink = engine.trace().AddSink([this](const engine::Json& r) {
      if (r["kind"] == "scene" && r["phase"] == "activated") opened.push_back(r["key"].get<std::string>());
    });
  }
  ~EndToEnd() override { engine.trace().RemoveSink(sink); }

  // Starts as the platform does; the splash's path is the test's parameter.
  void Boot() {
    engine::RunStartupPhase(engine::StartupPhase::BeforeFirstScene);
    engine::RunStartupPhase(engine::StartupPhase::AfterCodeLoaded);
    ASSERT_NE(engine::SceneManager::LoadScene(0), nullptr);
    auto* splash = engine.world().FindFirst<Larkspan::SplashTimeline>();
    ASSERT_NE(splash, nullptr);
    splash->loadLevelWithLoadingScreen = GetParam();
    engine::RunStartupPhase(engine::StartupPhase::AfterFirstSceneLoaded);
  }
  bool RunUntilLoaded() {
    bool loaded = false;
    auto onChange = [&loaded](LevelState state, Larkspan::LevelData&) {
      loaded = loaded || state == LevelState::Loaded;
    };
    Game::LevelData().StateChanged.Subscribe(&loaded, onChange);
    const bool ok = engine.RunUntil([&] { return loaded; }, 60 * 20, kStep);
    Game::LevelData().StateChanged.Unsubscribe(&loaded, onChange);
    return ok;
  }

  engine::LogCapture log;
  std::vector<std::string> opened;
  int sink = 0;
};

TEST_P(EndToEnd, TheSplashLoadsTheFirstLevelOfANewSave) {
  Boot();
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ(engine.world().activeScene()->name(), "Scenes/Tutorial1");
  EXPECT_EQ(Game::LevelData().LevelNo(), 1);
  EXPECT_EQ(Game::LevelData().SceneData().get(), Larkspan::SceneHelper::SceneData()[0].get());
  const std::vector<std::string> expected =
      GetParam() ? std::vector<std::string>{"Scenes/Splash", "Scenes/LoadingScreen", "Scenes/Tutorial1"}
                 : std::vector<std::string>{"Scenes/Splash", "Scenes/Tutorial1"};
  EXPECT_EQ(opened, expected);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
}

TEST_P(EndToEnd, TheSplashLoadsTheSavedLevelAfterAWonTutorial) {
  std::ofstream(folder.path() / "Player.json") << R"({"gameData": {"level": 3, "reviewPromptRequested": false,
      "playedTutorialScenes": [{"runtimeKey": "Scenes/Tutorial1", "sceneType": 1}]}})";
  Boot();
  ASSERT_TRUE(RunUntilLoaded());
  // Level 3 with one tutorial won: the second of the scenes not yet won (Tutorial2, Level1, ...).
  EXPECT_EQ(engine.world().activeScene()->name(), "Scenes/Level1");
  EXPECT_EQ(Game::LevelData().LevelNo(), 3);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_P(EndToEnd, AWonLevelLeadsToTheNextThroughTheLoader) {
  Boot();
  ASSERT_TRUE(RunUntilLoaded());
  Game::Start();
  Game::End(Larkspan::GameResult::Win);
  Larkspan::SceneHandler::LoadLevel(1.0f);  // the end screen's next button
  ASSERT_TRUE(RunUntilLoaded());
  // The first tutorial won: the second tutorial comes next.
  EXPECT_EQ(engine.world().activeScene()->name(), "Scenes/Tutorial2");
  EXPECT_EQ(Larkspan::DataHelper::LevelNo(), 2);
  EXPECT_EQ(Larkspan::SceneHelper::PlayedTutorialScenes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SplashPaths, EndToEnd, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("WithLoadingScreen") : std::string("WithoutLoadingScreen");
});

// Every scene of the content folder builds without a fault.
TEST(Content, EveryShippedSceneBuilds) {
  testing_support::TempFolder data;
  engine::Engine engine({.dataFolder = data.path(), .seed = 1, .logToStderr = false});
  const auto root = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";
  engine::AssetStreaming::Current().SetContentFolder(root);
  int scenes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "Scenes")) {
    if (!entry.is_regular_file()) continue;
    // Scenes in folders too (Scenes/Generated/Level11): the key is the path without ".json".
    const std::string key = (std::filesystem::path("Scenes") / entry.path().lexically_relative(root / "Scenes"))
                                .replace_extension()
                                .generic_string();
    SCOPED_TRACE(key);
    EXPECT_NO_THROW((void)engine::AssetStreaming::Current().BuildSceneNow(key));
    ++scenes;
  }
  EXPECT_GE(scenes, 52);  // the splash, the loading screen and fifty levels
}

}  // namespace
