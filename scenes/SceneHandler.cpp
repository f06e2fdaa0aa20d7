#include "scenes/SceneHandler.h"

#include "engine/Engine.h"

namespace Larkspan {

namespace {
struct SceneHandlerState {
  engine::Event<SceneDataPtr> levelLoadedAndActivated;
};
SceneHandlerState& State() { return engine::RunState<SceneHandlerState>(); }
}  // namespace

engine::Event<SceneDataPtr>& SceneHandler::LevelLoadedAndActivated() { return State().levelLoadedAndActivated; }

}  // namespace Larkspan
