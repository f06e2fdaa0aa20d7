/*
 * Switches a behaviour on and off, and hands its routines, delayed calls and empty hooks to the
 * world and the run's schedulers. SetEnabled records the flag at once but goes on to the hooks
 * only for a created behaviour shown in a live scene, and life_.enabledHooked keeps it from
 * running OnEnabled twice in a row.
 */
#include "engine/scene/Behaviour.h"

#include "engine/run/RunContext.h"
#include "engine/base/Log.h"
#include "engine/scene/World.h"

namespace engine {

void Behaviour::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  World& world = object().world();
  if (!life_.created || !object().scene().isLive() || !object().activeInHierarchy()) return;
  if (enabled_ && !life_.enabledHooked) {
    // Set before the hook runs, so that a SetEnabled(false) made inside OnEnabled finds it and
    // goes through DisableBehaviour.
    life_.enabledHooked = true;
    OnEnabled();
  } else if (!enabled_ && life_.enabledHooked) {
    world.DisableBehaviour(*this);
  }
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && life_.enabledHooked && object().activeInHierarchy(); }

FiberHandle Behaviour::StartRoutine(Task<> routine) {
  // enabled_ is not asked here: a disabled behaviour on a shown object can still start routines. A
  // refused call returns an empty handle.
  if (!object().activeInHierarchy() || !object().scene().isLive() || !IsAlive()) {
    LogError("Cannot start a routine on hidden object \"" + object().name() + "\"");
    return {};
  }
  return object().world().context().routines().Start(std::move(routine), this);
}

void Behaviour::StopRoutine(const FiberHandle& routine) { object().world().context().routines().Stop(routine); }

void Behaviour::StopAllRoutines() { object().world().context().routines().StopOwnedBy(this); }

void Behaviour::CallLater(std::string_view name, float delay) { object().world().AddDelayedCall(*this, name, delay); }

void Behaviour::CancelCallLater(std::string_view name) { object().world().CancelDelayedCalls(*this, name); }

bool Behaviour::CallByName(std::string_view name) {
  if (const MethodTable::Invoker* invoke = Methods().Find(name)) {
    (*invoke)(*this);
    return true;
  }
  LogError("No method named \"" + std::string(name) + "\" on " + std::string(TypeName()));
  return false;
}

void Behaviour::OnUpdate() { World::NoteEmptyHook(*this, World::kUpdateHook); }

void Behaviour::OnLateUpdate() { World::NoteEmptyHook(*this, World::kLateUpdateHook); }

// One empty table is shared by every class that does not override this.
const MethodTable& Behaviour::Methods() const {
  static const MethodTable none;
  return none;
}

}  // namespace engine
