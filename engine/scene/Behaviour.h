#pragma once
// Behaviours: components with hooks that the world calls.
//
// Hook order (the world calls them, in this order):
//  1. OnCreated   - once, when the object is first shown in a live scene. When a scene
//                   is activated or a template is copied, every behaviour of the batch
//                   is created before any of them is enabled.
//  2. OnEnabled   - each time the behaviour becomes active and enabled.
//  3. OnFirstFrame- once, at the start of the update phase of the first frame in which
//                   it is active and enabled; always before its first OnUpdate.
//  4. OnUpdate    - every frame while active and enabled.
//  5. OnLateUpdate- every frame, after all updates, tweens and routines.
//  6. OnTriggerEnter / OnTriggerExit - during trigger detection, after late update.
//  7. OnDisabled  - each time it stops being active and enabled (hidden, disabled,
//                   destroyed, its scene closed).
//  8. OnDestroyed - once, when it is destroyed, after OnDisabled.
// A hidden object gets no updates. An object shown again is enabled again but gets
// no second OnFirstFrame.
// Behaviour's own OnUpdate and OnLateUpdate are private and empty: the first call of
// one marks the class as not having that hook, and the world stops visiting its
// behaviours in that phase.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/reflect/MethodTable.h"
#include "engine/scene/Object.h"
#include "engine/time/Task.h"

namespace engine {

class Behaviour;
class Collider;

class Behaviour : public Component {
 public:
  [[nodiscard]] bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  [[nodiscard]] bool isActiveAndEnabled() const;

  // Starts a routine owned by this behaviour. It stops when the object is hidden or
  // destroyed. Starting one on a hidden object logs an error and does nothing.
  FiberHandle StartRoutine(Task<> routine);
  void StopRoutine(const FiberHandle& routine);
  void StopAllRoutines();

  // Calls the method registered under `name` after `delay` seconds of game time.
  void CallLater(std::string_view name, float delay);
  void CancelCallLater(std::string_view name = {});
  // Calls a registered method now; an unknown name logs an error and returns false.
  bool CallByName(std::string_view name);
  [[nodiscard]] virtual const MethodTable& Methods() const;

  [[nodiscard]] std::string_view TypeName() const override { return "Behaviour"; }

 protected:
  Behaviour() = default;
  Behaviour(const Behaviour&) = default;
  Behaviour& operator=(const Behaviour&) = default;

  virtual void OnCreated() {}
  virtual void OnEnabled() {}
  virtual void OnFirstFrame() {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}

 private:
  friend class World;
  friend class Physics;

  virtual void OnUpdate();
  virtual void OnLateUpdate();

  // Lifecycle bookkeeping is never copied: a copy starts its own life.
  struct Lifecycle {
    bool created = false;
    bool enabledHooked = false;
    bool started = false;
    bool registered = false;
    Lifecycle() = default;
    Lifecycle(const Lifecycle&) {}
    Lifecycle& operator=(const Lifecycle&) { return *this; }
  };

  bool enabled_ = true;
  Lifecycle life_;
};

}  // namespace engine
