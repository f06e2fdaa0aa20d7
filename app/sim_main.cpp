// Headless runner: starts the game as the platform would, at the splash scene of the
// content folder, lets the splash load the saved level through the scene loader,
// plays the level to a win, moves on to the next level, and prints every traced
// event as a line of JSON.
//
//   ledger_sim [--data-dir <path>] [--content-dir <path>]
#include <cstdlib>
#include <iostream>

#include "core/Game.h"
#include "engine/Engine.h"
#include "engine/content/SceneManager.h"
#include "engine/Startup.h"
#include "engine/device/Storage.h"
#include "engine/scene/World.h"
#include "engine/content/AssetStreaming.h"
#include "engine/content/ContentFolder.h"
#include "scenes/SceneHandler.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kMaxLoadFrames = 60 * 30;

// Steps until the level record reports Loaded; false when it never does.
bool RunUntilLevelLoaded(engine::Engine& engine) {
  bool loaded = false;
  auto& changed = Larkspan::Game::LevelData().StateChanged;
  auto onChange = [&loaded](Larkspan::LevelState state, Larkspan::LevelData&) {
    if (state == Larkspan::LevelState::Loaded) loaded = true;
  };
  changed.Subscribe(&loaded, onChange);
  const bool ok = engine.RunUntil([&] { return loaded; }, kMaxLoadFrames, kStep);
  changed.Unsubscribe(&loaded, onChange);
  if (!ok) std::cerr << "No level was loaded within " << kMaxLoadFrames << " frames\n";
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const auto dataFolder = engine::ResolveDataFolder(argc, argv, "LedgerDash", "LEDGER_DASH_DATA_DIR");
  const auto contentFolder = engine::ResolveContentFolder(argc, argv, "LEDGER_DASH_CONTENT_DIR",
                                                          std::filesystem::path(LEDGER_SOURCE_DIR) / "content");
  engine::Engine engine({.dataFolder = dataFolder, .seed = 1, .logToStderr = false});
  engine.trace().AddSink(engine::JsonLinesSink(std::cout));
  // Headless frames take no real time: the real-time clock follows the fixed steps,
  // so that the same run gives the same trace.
  engine.SetRealClock([&engine] { return engine.time().unscaledTime(); });
  engine::PrepareDataFolder(dataFolder);
  engine::AssetStreaming::Current().SetContentFolder(contentFolder);

  using engine::StartupPhase;
  engine::RunStartupPhase(StartupPhase::BeforeFirstScene);
  engine::RunStartupPhase(StartupPhase::AfterCodeLoaded);
  // The first scene of the build is the splash; its timeline starts the first level.
  if (!engine::SceneManager::LoadScene(0)) {
    std::cerr << "The first scene of the build could not be loaded\n";
    return EXIT_FAILURE;
  }
  engine::RunStartupPhase(StartupPhase::AfterFirstSceneLoaded);

  if (!RunUntilLevelLoaded(engine)) return EXIT_FAILURE;
  engine.RunFrames(30, kStep);
  Larkspan::Game::Start();
  engine.RunFrames(120, kStep);
  Larkspan::Game::End(Larkspan::GameResult::Win);
  engine.RunFrames(2, kStep);

  // The end screen's next button: the next level, activated 1 s later.
  Larkspan::SceneHandler::LoadLevel(1.0f);
  if (!RunUntilLevelLoaded(engine)) return EXIT_FAILURE;
  engine.RunFrames(2, kStep);
  return EXIT_SUCCESS;
}
