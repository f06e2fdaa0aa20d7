#pragma once
// Lives in the splash scene, the scene the application opens with. When the splash
// has played, the scene's timeline calls LoadNextLevel, which asks the loader for
// the saved level's scene, with or without the loading screen.
#include <string_view>

#include "engine/scene/Behaviour.h"

namespace Larkspan {

class SplashTimeline : public engine::Behaviour {
 public:
  bool loadLevelWithLoadingScreen = false;
  float minLoadingScreenDuration = 0;  // seconds; passed to the loader
  float sceneActivationDuration = 0;   // seconds; only with the loading screen

  // Called by the splash content ("LoadNextLevel").
  void LoadNextLevel();

  [[nodiscard]] const engine::MethodTable& Methods() const override;
  [[nodiscard]] std::string_view TypeName() const override { return "SplashTimeline"; }
};

}  // namespace Larkspan
