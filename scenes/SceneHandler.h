#pragma once
// The one place that replaces the running level scene. Raises
// LevelLoadedAndActivated once a level scene has been loaded and activated, with
// the catalogue's record of that scene.
#include "engine/Event.h"
#include "scenes/SceneData.h"

namespace Larkspan {

class SceneHandler {
 public:
  // Subscribing is for the framework (the game core); raising is the loader's.
  static engine::Event<SceneDataPtr>& LevelLoadedAndActivated();
};

}  // namespace Larkspan
