// The controller's scene instance slot. Kept apart from EndScreenController.cpp:
// the slot's header and the streaming layer's header both name a SceneInstance.
#include "engine/scene/SceneInstance.h"
#include "hud/EndScreenController.h"

EndScreenController* EndScreenController::Instance() { return engine::SceneInstance<EndScreenController>::Get(); }

void EndScreenController::RegisterInstance() { engine::SceneInstance<EndScreenController>::Set(*this); }
