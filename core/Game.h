#pragma once
// The game core's facade. At start-up it creates the level record, loads the save
// data, applies the saved frame rate and listens for activated level scenes; the
// rest of the game starts, ends and resets levels through it.
#include <cstdint>
#include <string>

#include "core/LevelData.h"
#include "core/LevelDataSource.h"
#include "core/SaveRecord.h"
#include "engine/base/Event.h"
#include "engine/Startup.h"

namespace Larkspan {

class Game {
 public:
  // Raised by ResetData after the save data was replaced by defaults.
  static engine::Event<>& DataReset();
  // The live save record of the run.
  static Larkspan::Player& Player();
  // The one level record of the run.
  static Larkspan::LevelData& LevelData();

  static void Start();
  static void UpdateProgress(std::int32_t progress);
  // Ends the level; a win then raises the level number. What the level's end changes
  // (the listeners' changes and the raised level) is written in one save.
  static void End(GameResult gameResult);
  static void SaveData();
  static void ResetData();

 private:
  friend struct GameTestAccess;

  static void Init();
  static Larkspan::Player LoadData();
  static void OnLevelLoaded(SceneDataPtr data);
  static void ApplySettings(const Larkspan::Settings& settings);
  static const std::string& FilePath();
  static LevelDataSource& DataSource();

  static inline const bool kInitHook =
      engine::RegisterStartupHook(engine::StartupPhase::BeforeFirstScene, "Game.Init", &Game::Init);
};

}  // namespace Larkspan
