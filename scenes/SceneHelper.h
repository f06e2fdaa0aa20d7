#pragma once
// The scene catalogue: which scene is played for which level number. Loads the
// catalogue asset once at start-up and answers the loader's two queries. Tutorial
// scenes are played until won once; every won tutorial is recorded in the save
// data and leaves the rotation for good. For the framework only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/LevelData.h"
#include "engine/Startup.h"
#include "engine/time/Task.h"
#include "core/SceneData.h"
#include "scenes/SceneDataContainer.h"

namespace Larkspan {

class SceneHelper {
 public:
  // The loaded catalogue; null until Init has loaded it.
  static const std::shared_ptr<SceneDataContainer>& DataContainer();
  // True once Init has loaded the catalogue; never reset.
  static bool Initialized();
  // The catalogue's level scenes; empty until loaded.
  static const std::vector<SceneDataPtr>& SceneData();
  // The won tutorials of the current save record, looked up anew on every call.
  static const std::vector<SceneDataPtr>& PlayedTutorialScenes();

  // Both wait for the catalogue (tested once per frame) and complete on the main
  // thread. If the catalogue failed to load they fail instead of waiting for ever.
  static engine::Task<std::string> GetLoadingScreenKey();
  // The scene for a level number (1 is the first level) with the save's won
  // tutorials, as CatalogueSceneAt (scenes/LevelNumbering.h) maps it. Fails with
  // std::out_of_range for an empty catalogue, a catalogue whose scenes have all been
  // played, or a position beyond the remaining scenes.
  static engine::Task<SceneDataPtr> GetSceneDataAt(std::int32_t level);

 private:
  friend struct SceneHelperTestAccess;

  static void Init();
  static engine::Task<> InitRoutine();
  static engine::Task<> WaitForCatalogue();
  static void LevelStateChanged(LevelState levelState, LevelData& levelData);

  static inline const bool kInitHook =
      engine::RegisterStartupHook(engine::StartupPhase::AfterFirstSceneLoaded, "SceneHelper.Init", &SceneHelper::Init);
};

}  // namespace Larkspan
