#pragma once
// The scene manager by build index. The build's scene list is content: the file
// "Build.json" in the content folder lists scene keys; a scene's build index is its
// place in that list. Loads go through the asset streaming layer.
#include <string>

#include "engine/scene/World.h"
#include "engine/content/AsyncOperation.h"

namespace engine {

class SceneManager {
 public:
  // The active scene, or null when no scene is open.
  static Scene* GetActiveScene();
  // The build index of the active scene; -1 when none is open or it is not listed.
  static int ActiveSceneBuildIndex();
  // The number of scenes in the build list; 0 (with a logged error) when the list
  // cannot be read.
  static int sceneCountInBuildSettings();
  // The key of a build index, empty when out of range.
  static std::string KeyOf(int buildIndex);

  // Streams the scene of a build index. Its allowSceneActivation switch starts on;
  // turn it off right after the call to hold the scene once it is ready. The
  // operation's `completed` is raised once the scene is active. A build index out of
  // range logs an error and gives an operation that fails on the next frame.
  static AsyncOperation LoadSceneAsync(int buildIndex, SceneMode mode = SceneMode::Single);
  // Builds and opens the scene of a build index at once (the platform's first
  // scene). Logs an error and returns null when it cannot.
  static Scene* LoadScene(int buildIndex, SceneMode mode = SceneMode::Single);
};

}  // namespace engine
