#include "core/Game.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "core/DataHelper.h"
#include "engine/Engine.h"
#include "scenes/SceneHandler.h"

namespace Larkspan {

namespace {

// The facade's run-wide state, made on first use of Game in a run.
struct GameState {
  engine::Event<> dataReset;
  std::unique_ptr<Larkspan::Player> player = std::make_unique<Larkspan::Player>();
  LevelDataSource dataSource;
  Larkspan::LevelData levelData{dataSource};
  std::string filePath = (engine::Engine::Current().dataFolder() / "Player.json").string();
  int savesHeld = 0;         // while above zero, SaveData only marks the record as changed
  bool savePending = false;  // a save was asked for while held
};
const engine::RunStateSlot<GameState> kGameState;

GameState& State() { return kGameState.Get(); }

}  // namespace

engine::Event<>& Game::DataReset() { return State().dataReset; }
Player& Game::Player() { return *State().player; }
LevelData& Game::LevelData() { return State().levelData; }
const std::string& Game::FilePath() { return State().filePath; }
LevelDataSource& Game::DataSource() { return State().dataSource; }

void Game::Init() {
  SceneHandler::LevelLoadedAndActivated().Subscribe(&Game::OnLevelLoaded);
  State().player = std::make_unique<Larkspan::Player>(LoadData());
  ApplySettings(Player().settings);
}

Player Game::LoadData() { return DataHelper::LoadSaveFile(FilePath()); }

void Game::SaveData() {
  GameState& state = State();
  if (state.savesHeld > 0) {
    state.savePending = true;
    return;
  }
  state.savePending = false;
  DataHelper::SaveSaveFile(Player(), FilePath());
}

void Game::ResetData() {
  State().player = std::make_unique<Larkspan::Player>();
  SaveData();
  DataReset().Raise();
}

void Game::ApplySettings(const Larkspan::Settings& settings) {
  engine::Engine::Current().SetTargetFrameRate(settings.targetFramerate);
}

void Game::OnLevelLoaded(SceneDataPtr data) { DataSource().OnLoad(std::move(data)); }

void Game::Start() { DataSource().Start(); }

void Game::UpdateProgress(std::int32_t progress) { DataSource().UpdateProgress(progress); }

void Game::End(GameResult gameResult) {
  // Everything the level's end changes (a won tutorial recorded by a listener, the
  // raised level number) reaches the file in one save, so that a crash leaves the
  // old state or the new one, never a tutorial won on a level not yet passed.
  GameState& state = State();
  {
    struct Hold {
      int& held;
      explicit Hold(int& h) : held(++h) {}
      ~Hold() { --held; }
    } hold(state.savesHeld);
    DataSource().End(gameResult);
    if (gameResult == GameResult::Win) {
      // Listeners of Ended have run; now the level rises.
      const std::int32_t level = DataHelper::Data().level;
      DataHelper::SetLevelNo(level == std::numeric_limits<std::int32_t>::max() ? level : level + 1);
    }
  }
  if (state.savesHeld == 0 && state.savePending) SaveData();
}

}  // namespace Larkspan
