/*
 * Turns build indices into scene keys and passes them to the asset streaming layer, which either
 * streams the scene or builds it at once for the current world to open. Both loads share one
 * checked lookup, where an empty key means the load must stop. No list is kept here; each lookup
 * asks the current streaming layer.
 */
#include "engine/content/SceneManager.h"

#include "engine/run/RunContext.h"
#include "engine/base/Log.h"
#include "engine/content/AssetStreaming.h"
#include "engine/reflect/ContentError.h"

namespace engine {

namespace {

// The key of a build index, or empty with the reason logged.
std::string KeyOrLog(int buildIndex) {
  const int count = SceneManager::sceneCountInBuildSettings();
  // With three scenes listed, 0 to 2 pass and 3 is refused. An unreadable list counts as 0 scenes,
  // so every index is refused.
  if (buildIndex < 0 || buildIndex >= count) {
    LogError("Cannot load scene with build index " + std::to_string(buildIndex) + ": the build lists " +
             std::to_string(count) + " scene(s)");
    return {};
  }
  return SceneManager::KeyOf(buildIndex);
}

}  // namespace

Scene* SceneManager::GetActiveScene() { return CurrentContext().world().activeScene(); }

int SceneManager::ActiveSceneBuildIndex() {
  const Scene* scene = GetActiveScene();
  return scene ? scene->buildIndex() : -1;
}

int SceneManager::sceneCountInBuildSettings() {
  try {
    return static_cast<int>(AssetStreaming::Current().BuildList().size());
  } catch (const ContentError& e) {
    LogError(std::string("The build's scene list cannot be read: ") + e.what());
    return 0;
  }
}

std::string SceneManager::KeyOf(int buildIndex) {
  try {
    const auto& list = AssetStreaming::Current().BuildList();
    if (buildIndex >= 0 && static_cast<std::size_t>(buildIndex) < list.size()) {
      return list[static_cast<std::size_t>(buildIndex)];
    }
  } catch (const ContentError&) {
  }
  // Reached without logging, both for an index out of range and for an unreadable list.
  return {};
}

AsyncOperation SceneManager::LoadSceneAsync(int buildIndex, SceneMode mode) {
  const std::string key = KeyOrLog(buildIndex);
  if (key.empty()) {
    auto failed = std::make_shared<detail::OperationState>();
    // Finishing later lets the caller receive the operation before it fails.
    detail::FinishOperationLater(failed, "no scene with build index " + std::to_string(buildIndex));
    return AsyncOperation(failed);
  }
  return AssetStreaming::Current().LoadSceneAsOperation(key, mode);
}

Scene* SceneManager::LoadScene(int buildIndex, SceneMode mode) {
  const std::string key = KeyOrLog(buildIndex);
  if (key.empty()) return nullptr;
  try {
    // The scene is built before OpenScene is entered, so a ContentError while building means
    // nothing is opened.
    return &CurrentContext().world().OpenScene(AssetStreaming::Current().BuildSceneNow(key), mode);
  } catch (const ContentError& e) {
    LogError(std::string("Cannot load scene \"") + key + "\": " + e.what());
    return nullptr;
  }
}

}  // namespace engine
