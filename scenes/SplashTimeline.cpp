/*
 * Offers the splash content a method, callable by name, that starts the saved level through the
 * loader, and registers the fields that choose how.
 */
#include "scenes/SplashTimeline.h"

#include "engine/reflect/TypeRegistry.h"
#include "scenes/SceneHandler.h"

namespace Larkspan {

namespace {
const bool kRegistered = engine::RegisterComponent<SplashTimeline>(
    "SplashTimeline", engine::Field("loadLevelWithLoadingScreen", &SplashTimeline::loadLevelWithLoadingScreen),
    engine::Field("minLoadingScreenDuration", &SplashTimeline::minLoadingScreenDuration),
    engine::Field("sceneActivationDuration", &SplashTimeline::sceneActivationDuration));
}  // namespace

// The plain path passes a float on purpose: an integer 0 would pick the other overload and ask for
// level 0.
void SplashTimeline::LoadNextLevel() {
  if (loadLevelWithLoadingScreen) {
    SceneHandler::LoadLevelWithLoadingScreen(minLoadingScreenDuration, sceneActivationDuration);
  } else {
    // The activation duration is for the loading screen path only.
    SceneHandler::LoadLevel(0.0f);
  }
}

const engine::MethodTable& SplashTimeline::Methods() const {
  // Built on the first call and shared by all instances.
  static const engine::MethodTable methods =
      engine::MethodTable::Of<SplashTimeline>({{"LoadNextLevel", &SplashTimeline::LoadNextLevel}});
  return methods;
}

}  // namespace Larkspan
