/*
 * Turns a collider entering the volume into a lost level. The entering collider goes first, while
 * its object stays two more seconds so that it can be seen sinking behind the splash.
 */
#include "runner/WaterTrigger.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "hud/EndScreenController.h"

namespace {
const bool kRegistered = engine::RegisterComponent<WaterTrigger>(
    "WaterTrigger", engine::Field("splashParticle", &WaterTrigger::splashParticle));
}  // namespace

void WaterTrigger::OnFirstFrame() { _endScreenController = EndScreenController::Instance(); }

void WaterTrigger::OnTriggerEnter(engine::Collider& other) {
  engine::World& world = object().world();
  engine::Object& fallen = other.object();
  // The point of the entering collider nearest to this node's position, which approximates where
  // it met the water.
  const engine::Vec3 splashAt = other.ClosestPoint(transform().position());
  // The collider goes at the end of this frame, so it cannot enter again.
  world.Destroy(other);
  // Without a splash template the object is still removed and the level still ends.
  if (const engine::Object* splash = splashParticle.root()) {
    engine::Object& copy = world.Instantiate(*splash, splashAt, splash->transform().rotation());
    world.Destroy(copy, 2.0f);
  }
  world.Destroy(fallen, 2.0f);
  if (EndScreenController* controller = _endScreenController.get()) controller->LevelCompleted(false);
}
