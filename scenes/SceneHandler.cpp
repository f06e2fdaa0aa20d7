/*
 * Runs level loads as coroutines spawned on the engine. The public calls drop a request while the
 * shared Loading flag is set, clamp the durations and wrap one of two routines in Guarded. Each
 * routine sets the flag, gets the scene record from SceneHelper, loads its scene with activation
 * held, waits, activates, raises the event and clears the flag. Progress and the event live in the
 * run state, so subscribers need no loader object.
 */
#include "scenes/SceneHandler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/DataHelper.h"
#include "engine/Engine.h"
#include "engine/time/Stopwatch.h"
#include "engine/base/Trace.h"
#include "scenes/SceneHelper.h"

namespace Larkspan {

namespace {

struct SceneHandlerState {
  engine::Event<SceneDataPtr> levelLoadedAndActivated;
  engine::Progress<std::int32_t> loadingProgress;
  bool loading = false;
};
const engine::RunStateSlot<SceneHandlerState> kSceneHandlerState;

SceneHandlerState& State() { return kSceneHandlerState.Get(); }

// Negative durations count as 0 (and so does NaN).
float AtLeastZero(float seconds) { return std::max(0.0f, seconds); }

// Turns a missing record or key into an exception, which Guarded uses to end the load. The result
// refers into the record, so the caller must keep the record alive while using it.
const std::string& KeyOf(const SceneDataPtr& scene) {
  if (!scene) throw std::invalid_argument("The scene catalogue gave no scene record");
  if (!scene->runtimeKey || scene->runtimeKey->empty()) throw std::invalid_argument("The scene record has no key");
  return *scene->runtimeKey;
}

}  // namespace

engine::Event<SceneDataPtr>& SceneHandler::LevelLoadedAndActivated() { return State().levelLoadedAndActivated; }

engine::Progress<std::int32_t>& SceneHandler::LoadingProgress() { return State().loadingProgress; }

bool& SceneHandler::Loading() { return State().loading; }

void SceneHandler::LoadLevel(float sceneActivationDuration) {
  LoadLevel(DataHelper::Data().level, sceneActivationDuration);
}

void SceneHandler::LoadLevel(std::int32_t level, float sceneActivationDuration) {
  if (Loading()) return;
  engine::Engine::Current().Spawn(Guarded(LoadAndActivateLevelAt(level, AtLeastZero(sceneActivationDuration))));
}

void SceneHandler::LoadLevelWithLoadingScreen(float minLoadingScreenDuration, float sceneActivationDuration) {
  LoadLevelWithLoadingScreen(DataHelper::Data().level, minLoadingScreenDuration, sceneActivationDuration);
}

void SceneHandler::LoadLevelWithLoadingScreen(std::int32_t level, float minLoadingScreenDuration,
                                              float sceneActivationDuration) {
  if (Loading()) return;
  engine::Engine::Current().Spawn(Guarded(LoadAndActivateLevelWithLoadingScreenAt(
      level, AtLeastZero(minLoadingScreenDuration), AtLeastZero(sceneActivationDuration))));
}

engine::SceneLoadHandle SceneHandler::GetAsyncOperationHandle(const std::string& key, engine::SceneMode loadSceneMode,
                                                              bool activateOnLoad) {
  return engine::AssetStreaming::Current().LoadScene(key, loadSceneMode, activateOnLoad, kLoadPriority);
}

// Takes the routine by value, so the task lives in this coroutine's frame until it has finished.
engine::Task<> SceneHandler::Guarded(engine::Task<> routine) {
  try {
    co_await routine;
  } catch (...) {
    // Without this, one failed load would drop every later request of the run.
    Loading() = false;
    // Passed on so that the failure is still reported and not swallowed here.
    throw;
  }
}

engine::Task<> SceneHandler::LoadAndActivateLevelAt(std::int32_t level, float sceneActivationDuration) {
  Loading() = true;
  const SceneDataPtr sceneData = co_await SceneHelper::GetSceneDataAt(level);
  const engine::SceneLoadHandle handle = GetAsyncOperationHandle(KeyOf(sceneData), engine::SceneMode::Single, false);
  // The delay overlaps the load, as the handle is awaited afterwards: a 3 s load with a 1 s delay
  // activates after about 3 s, not 4.
  co_await engine::WaitUnscaledSeconds{sceneActivationDuration};
  const engine::SceneInstance scene = co_await handle;
  co_await scene.ActivateAsync();
  // Raised after activation but before the flag is cleared, so a load requested by a handler
  // during the raise is dropped.
  LevelLoadedAndActivated().Raise(sceneData);
  Loading() = false;
}

engine::Task<> SceneHandler::LoadAndActivateLevelWithLoadingScreenAt(std::int32_t level, float minLoadingScreenDuration,
                                                                     float sceneActivateDuration) {
  Loading() = true;
  engine::Progress<std::int32_t>& progress = LoadingProgress();

  const std::string screenKey = co_await SceneHelper::GetLoadingScreenKey();
  if (screenKey.empty()) throw std::invalid_argument("The loading screen key is absent or empty");
  const engine::SceneLoadHandle screenHandle = GetAsyncOperationHandle(screenKey, engine::SceneMode::Single, false);
  const engine::SceneInstance screen = co_await screenHandle;
  // The screen has to be active before the level's load begins, so that it is there to show the
  // progress.
  co_await screen.ActivateAsync();

  const SceneDataPtr sceneData = co_await SceneHelper::GetSceneDataAt(level);
  const engine::SceneLoadHandle handle = GetAsyncOperationHandle(KeyOf(sceneData), engine::SceneMode::Single, false);
  engine::Stopwatch clock;
  clock.Start();
  for (;;) {
    co_await engine::NextFrame{};
    // A load that failed never reaches 0.9; end here rather than loop for ever.
    if (handle.failed()) throw std::runtime_error(handle.error());
    const float fraction = handle.percentComplete();
    // A load with activation held stops at 0.9, so that value is scaled to count as complete.
    const float loadFraction = std::clamp(fraction / 0.9f, 0.0f, 1.0f);
    const auto elapsed = static_cast<float>(clock.ElapsedSeconds());
    // A minimum of zero counts as already reached, which also avoids dividing by zero.
    const float timeFraction =
        minLoadingScreenDuration <= 0 ? 1.0f : std::clamp(elapsed / minLoadingScreenDuration, 0.0f, 1.0f);
    // The bar is the mean of load and time. A load at 0.45 counts as 0.5; with 0.25 s of a 1 s
    // minimum gone, (0.5 + 0.25) / 2 gives 37.5, shown as 37. A fast load therefore still fills
    // the bar gradually.
    const auto value = static_cast<std::int32_t>(std::floor((loadFraction + timeFraction) * 0.5f * 100.0f));
    engine::CurrentTrace().Emit("loadingProgress", {{"value", value}});
    progress.Report(value);
    // Needs both the load and the minimum time to be complete. Both fractions are then 1, so the
    // value reported just before leaving is 100.
    if (fraction >= 0.9f && !(minLoadingScreenDuration > elapsed)) break;
  }
  clock.Stop();

  // Begins after the minimum time, so the two durations add up: 1 s and 0.5 s keep the screen for
  // at least 1.5 s.
  co_await engine::WaitUnscaledSeconds{sceneActivateDuration};
  const engine::SceneInstance scene = co_await handle;
  co_await scene.ActivateAsync();
  LevelLoadedAndActivated().Raise(sceneData);
  Loading() = false;
}

}  // namespace Larkspan
