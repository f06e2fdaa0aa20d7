// Headless runner: starts the game as the platform would, plays one level through
// the game core and prints every traced event as a line of JSON.
//
//   ledger_sim [--data-dir <path>] [--frames N]
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "core/Game.h"
#include "engine/Engine.h"
#include "engine/Startup.h"
#include "engine/Storage.h"
#include "engine/World.h"
#include "scenes/SceneHandler.h"

int main(int argc, char** argv) {
  const auto dataFolder = engine::ResolveDataFolder(argc, argv, "LedgerDash", "LEDGER_DASH_DATA_DIR");
  engine::Engine engine({.dataFolder = dataFolder, .seed = 1, .logToStderr = false});
  engine.trace().AddSink(engine::JsonLinesSink(std::cout));
  engine::PrepareDataFolder(dataFolder);

  using engine::StartupPhase;
  engine::RunStartupPhase(StartupPhase::BeforeFirstScene);
  engine::RunStartupPhase(StartupPhase::AfterCodeLoaded);
  engine.world().CreateScene("Splash");
  engine::RunStartupPhase(StartupPhase::AfterFirstSceneLoaded);

  const float step = 1.0f / 60.0f;
  engine.RunFrames(2, step);
  // A level scene is activated and reported, as the loader does.
  auto level = Larkspan::MakeSceneData("Level1", Larkspan::SceneType::Default);
  engine.world().OpenScene(engine.world().NewScene("Level1"));
  Larkspan::SceneHandler::LevelLoadedAndActivated().Raise(level);
  engine.RunFrames(30, step);
  Larkspan::Game::Start();
  engine.RunFrames(120, step);
  Larkspan::Game::End(Larkspan::GameResult::Win);
  engine.RunFrames(2, step);
  return EXIT_SUCCESS;
}
