/*
 * Moves between scenes in two steps: a finished or failed level starts a load whose activation is
 * held, and ActivateScene later lets it through. The pending operation in the run state links the
 * two steps, and the load's completion callback clears it. LoadLastScene stands apart from this
 * and never touches the pending operation.
 */
#include "scenes/LevelManager.h"

#include "engine/Engine.h"
#include "engine/device/KeyValueStore.h"
#include "engine/content/SceneManager.h"

namespace {

struct LevelManagerState {
  std::optional<engine::AsyncOperation> scene;  // the preload whose activation is held
};
const engine::RunStateSlot<LevelManagerState> kLevelManagerState;

engine::KeyValueStore& Store() { return engine::Engine::Current().keyValueStore(); }

// Starts a held preload of a build index and keeps it as the pending one.
void Preload(std::int32_t buildIndex, void (*onLoaded)(engine::AsyncOperation),
             std::optional<engine::AsyncOperation>& pending) {
  engine::AsyncOperation operation = engine::SceneManager::LoadSceneAsync(buildIndex, engine::SceneMode::Single);
  // Stored before the callback is subscribed, so that OnSceneLoaded's reset cannot come ahead of
  // the store and leave a finished load pending.
  pending = operation;
  operation.completed().Subscribe(onLoaded);
  operation.SetAllowSceneActivation(false);
}

}  // namespace

std::optional<engine::AsyncOperation>& LevelManager::PendingScene() { return kLevelManagerState.Get().scene; }

std::int32_t LevelManager::GetLevelIndex() { return engine::SceneManager::ActiveSceneBuildIndex(); }

std::int32_t LevelManager::GetPrefIndex() { return Store().GetInt(kLevelKey, 1); }

void LevelManager::SetPrefIndex(std::int32_t pref) { Store().SetInt(kLevelKey, pref); }

void LevelManager::LevelCompleted() {
  const std::int32_t index = GetLevelIndex();
  const std::int32_t level = GetPrefIndex();
  std::int32_t target = index + 1;
  // With five scenes in the build, active index 3 gives target 4, while index 4 gives 5, which
  // becomes 1.
  if (target == engine::SceneManager::sceneCountInBuildSettings()) target = 1;  // wrap past build index 0
  Preload(target, &LevelManager::OnSceneLoaded, PendingScene());
  // The stored level goes on counting when the target wraps, so it is not a build index. Both
  // values are stored now, before the scene is activated.
  SetPrefIndex(level + 1);
  Store().SetInt(kLastSceneKey, target);
}

void LevelManager::LevelFailed() {
  const std::int32_t index = GetLevelIndex();
  Preload(index, &LevelManager::OnSceneLoaded, PendingScene());
  // The stored level is left as it is, so a retry keeps its number.
  Store().SetInt(kLastSceneKey, index);
}

void LevelManager::ActivateScene() {
  if (auto& pending = PendingScene()) pending->SetAllowSceneActivation(true);
}

void LevelManager::OnSceneLoaded(engine::AsyncOperation /*asyncOperation*/) { PendingScene().reset(); }

void LevelManager::LoadLastScene() {
  engine::SceneManager::LoadSceneAsync(Store().GetInt(kLastSceneKey, 1), engine::SceneMode::Single);
}
