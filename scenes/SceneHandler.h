#pragma once
// The one place that replaces the running level scene. Given a level number (by
// default the saved one) it asks the catalogue for the scene, streams it in while
// the current scene stays on screen, activates it after a set delay and raises
// LevelLoadedAndActivated with the catalogue's record of that scene. The second
// form first puts up the loading screen, reports a percentage through
// LoadingProgress and holds the screen for a minimum time.
//
// One load at a time: requests made while one runs are dropped. A routine that
// fails logs the error ("Unhandled error: ...") and ends the load, so that a later
// request can try again.
#include <cstdint>
#include <string>

#include "engine/base/Event.h"
#include "engine/time/Progress.h"
#include "engine/time/Task.h"
#include "engine/scene/World.h"
#include "engine/content/AssetStreaming.h"
#include "core/SceneData.h"

namespace Larkspan {

class SceneHandler {
 public:
  static constexpr float DefaultSceneActivationDuration = 0;
  static constexpr float DefaultMinLoadingScreenDuration = 1;
  static constexpr float DefaultSceneActivationAfterLoadingScreenDuration = 0.5f;

  // Loading percentages, 0 to 100, for the loading screen; delivered through the
  // main thread's queue of posted work.
  static engine::Progress<std::int32_t>& LoadingProgress();
  // Subscribing is for the framework (the game core); raising is the loader's.
  static engine::Event<SceneDataPtr>& LevelLoadedAndActivated();

  // The saved level number's scene; activation waits at least `sceneActivationDuration`
  // seconds of unscaled time from the start of the load. Pass durations as floats:
  // LoadLevel(1.0f) waits a second, LoadLevel(1) loads level 1.
  static void LoadLevel(float sceneActivationDuration = DefaultSceneActivationDuration);
  static void LoadLevel(std::int32_t level, float sceneActivationDuration = DefaultSceneActivationDuration);
  static void LoadLevelWithLoadingScreen(
      float minLoadingScreenDuration = DefaultMinLoadingScreenDuration,
      float sceneActivationDuration = DefaultSceneActivationAfterLoadingScreenDuration);
  static void LoadLevelWithLoadingScreen(
      std::int32_t level, float minLoadingScreenDuration = DefaultMinLoadingScreenDuration,
      float sceneActivationDuration = DefaultSceneActivationAfterLoadingScreenDuration);

 private:
  friend struct SceneHandlerTestAccess;

  static constexpr int kLoadPriority = 100;

  static engine::SceneLoadHandle GetAsyncOperationHandle(const std::string& key,
                                                         engine::SceneMode loadSceneMode = engine::SceneMode::Single,
                                                         bool activateOnLoad = false);
  static engine::Task<> LoadAndActivateLevelAt(std::int32_t level, float sceneActivationDuration);
  static engine::Task<> LoadAndActivateLevelWithLoadingScreenAt(std::int32_t level, float minLoadingScreenDuration,
                                                                float sceneActivateDuration);
  // Runs a load routine; a failure clears Loading before it is logged.
  static engine::Task<> Guarded(engine::Task<> routine);
  static bool& Loading();
};

}  // namespace Larkspan
