/*
 * Loads the scene catalogue once through a start-up hook and answers the loader's queries from it.
 * Queries may arrive before the load is done: they wait on the flags in the shared state, which
 * InitRoutine sets on success or failure. A level-state handler adds won tutorials to the save
 * data, and GetSceneDataAt passes that list to the level numbering, so a win changes later
 * lookups.
 */
#include "scenes/SceneHelper.h"

#include <stdexcept>

#include "core/DataHelper.h"
#include "core/Game.h"
#include "engine/Engine.h"
#include "engine/content/AssetStreaming.h"
#include "scenes/LevelNumbering.h"

namespace Larkspan {

namespace {

// While both flags are false the load is still running and queries wait; either one ends the wait.
struct SceneHelperState {
  std::shared_ptr<SceneDataContainer> dataContainer;
  bool initialized = false;
  // Set when Init ended with an error, so that waiting queries fail too.
  bool failed = false;
  std::string failure;
};
const engine::RunStateSlot<SceneHelperState> kSceneHelperState;

SceneHelperState& State() { return kSceneHelperState.Get(); }

}  // namespace

const std::shared_ptr<SceneDataContainer>& SceneHelper::DataContainer() { return State().dataContainer; }

bool SceneHelper::Initialized() { return State().initialized; }

// Before the load it returns a static empty list, so the reference is valid in either case.
const std::vector<SceneDataPtr>& SceneHelper::SceneData() {
  static const std::vector<SceneDataPtr> none;
  const auto& container = State().dataContainer;
  return container ? container->sceneData : none;
}

const std::vector<SceneDataPtr>& SceneHelper::PlayedTutorialScenes() { return DataHelper::Data().playedTutorialScenes; }

void SceneHelper::Init() {
  // Before anything is awaited, so no level end of this run is missed.
  Game::LevelData().StateChanged.Subscribe(&SceneHelper::LevelStateChanged);
  engine::Engine::Current().Spawn(InitRoutine());
}

engine::Task<> SceneHelper::InitRoutine() {
  try {
    engine::AssetStreaming& streaming = engine::AssetStreaming::Current();
    co_await streaming.Initialize();
    auto handle = streaming.LoadAsset<SceneDataContainer>(SceneDataContainer::AssetKey);
    std::shared_ptr<SceneDataContainer> container = co_await handle;
    // Must be set before initialized, because the queries use the container without a null check
    // once that flag is true.
    State().dataContainer = std::move(container);
    // The state holds its own shared_ptr by now, so the handle is no longer needed.
    streaming.Release(handle);
    State().initialized = true;
  } catch (const std::exception& e) {
    State().failed = true;
    State().failure = e.what();
    throw;  // logged as an unhandled error
  }
}

engine::Task<> SceneHelper::WaitForCatalogue() {
  co_await engine::WaitUntil{[] { return State().initialized || State().failed; }};
  if (!State().initialized) throw std::runtime_error("The scene catalogue failed to load: " + State().failure);
}

engine::Task<std::string> SceneHelper::GetLoadingScreenKey() {
  co_await WaitForCatalogue();
  co_return State().dataContainer->loadingScreen;
}

engine::Task<SceneDataPtr> SceneHelper::GetSceneDataAt(std::int32_t level) {
  co_await WaitForCatalogue();
  // The won tutorials are read after the wait, so the answer reflects the save data at that moment
  // and not at the call.
  co_return CatalogueSceneAt(SceneData(), PlayedTutorialScenes(), level);
}

void SceneHelper::LevelStateChanged(LevelState levelState, LevelData& levelData) {
  if (levelState != LevelState::Ended) return;
  const SceneDataPtr& scene = levelData.SceneData();
  // Lost levels and ordinary scenes leave the record alone, so a lost tutorial stays in the
  // rotation.
  if (!scene || levelData.Result() != GameResult::Win || scene->sceneType != SceneType::Tutorial) return;
  // In a catalogue T, A, B with T won, level 4 counts 4 - 1 = 3 over two remaining scenes and
  // plays A. Without the record T would come round again. Saving at once keeps the win for the
  // next run.
  DataHelper::Data().playedTutorialScenes.push_back(scene);
  Game::SaveData();
}

}  // namespace Larkspan
