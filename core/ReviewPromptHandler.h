#pragma once
// Records, once per save, that a store review request is due: the first time a
// level at or above the saved review level is loaded, the saved flag is set.
#include <cstdint>

#include "core/LevelData.h"
#include "engine/Startup.h"

namespace Larkspan {

class ReviewPromptHandler {
 public:
  // The level from which the request is due; copied from the settings at start-up.
  static std::int32_t ReviewRequestLevel();

 private:
  static void Init();
  static void OnLevelStateChange(LevelState levelState, LevelData& levelData);

  static inline const bool kInitHook = engine::RegisterStartupHook(
      engine::StartupPhase::AfterCodeLoaded, "ReviewPromptHandler.Init", &ReviewPromptHandler::Init);
};

}  // namespace Larkspan
