#pragma once
// The scene catalogue asset: the level scenes in play order, each an ordinary scene
// or a tutorial, and the key of the loading screen scene. Made as content, stored
// under the streaming key AssetKey.
#include <string>
#include <vector>

#include "core/SceneData.h"

namespace Larkspan {

class SceneDataContainer {
 public:
  static constexpr const char* AssetKey = "SceneData";

  std::string loadingScreen;            // streaming key of the loading screen scene
  std::vector<SceneDataPtr> sceneData;  // the level scenes in play order
};

}  // namespace Larkspan
