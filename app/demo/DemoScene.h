#pragma once
// A scene built in code from the engine's visual components alone: a curved track,
// a runner made of primitives, money pickups, a debt gate, stairs, the finish with its
// chair, jail and water, confetti and a small HUD. `shot --demo` renders it, and the
// render tests read it; it needs no content folder.
#include <string>
#include <vector>

#include "engine/scene/World.h"

namespace ledgerdash {

struct DemoSceneParts {
  engine::Object* runner = nullptr;
  engine::Object* camera = nullptr;
  engine::Object* confetti = nullptr;
  engine::Object* balanceText = nullptr;
};

// Opens the demo scene in `world` (closing the others): the runner `distance` along
// the track with the camera behind it, posed and the HUD filled for `balance` (bent
// under papers in debt, upright in profit).
DemoSceneParts OpenDemoScene(engine::World& world, float balance = -45000, float distance = 8);

// Opens a scene that only shows a notice, one text line under the other in the
// middle of the screen: for a window that cannot play (its data folder is in use).
void OpenNoticeScene(engine::World& world, const std::vector<std::string>& lines);

}  // namespace ledgerdash
