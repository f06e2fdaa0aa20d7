#pragma once
// A second, self-contained way between levels: steps through the build's scene list
// by build index, keeps "Level" and "Last Scene" in the key-value settings store,
// preloads the next scene with its activation held and activates it when told to.
// It depends only on the engine's scene manager and the settings store.
#include <cstdint>
#include <optional>

#include "engine/content/AsyncOperation.h"

class LevelManager {
 public:
  static constexpr const char* kLevelKey = "Level";
  static constexpr const char* kLastSceneKey = "Last Scene";

  // The build index of the active scene.
  static std::int32_t GetLevelIndex();
  // The stored "Level", 1 when absent.
  static std::int32_t GetPrefIndex();
  // Preloads the next scene of the build (after the last, build index 1), held.
  static void LevelCompleted();
  // Preloads the active scene again, held.
  static void LevelFailed();
  // Loads the stored "Last Scene" (1 when absent) at once, not held.
  static void LoadLastScene();
  // Lets the pending preload activate; nothing when none is pending.
  static void ActivateScene();

 private:
  friend struct LevelManagerTestAccess;

  static void SetPrefIndex(std::int32_t pref);
  static void OnSceneLoaded(engine::AsyncOperation asyncOperation);
  static std::optional<engine::AsyncOperation>& PendingScene();
};
