#pragma once
// The tweening library: what game code includes.
//
//   using namespace engine;
//   _twHold = tween::MoveLocalY(holder, 2.4f, 0.25f).OnKill([this] { ... });
//   tween::Rotate(chair, {0, 360, 0}, 3, RotateMode::Beyond360).SetRelative().SetDelay(0.75f);
//   tween::KillAll();
//
// Every tween of a transform is bound to the transform's object: destroying the
// object ends its tweens silently. Durations and delays are seconds of game time
// (SetUnscaledTime for real time). Tweens that name no easing use the default one
// (out-quad unless SetDefaultEase changes it); sequences play their timeline linearly.
// See docs/tweens.md for the rules on loops, callbacks and kept tweens.
#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"
#include "engine/tween/internal/TweenKinds.h"
#include "engine/tween/TweenManager.h"

namespace engine::tween {

// Position: world or local, all axes or one.
TweenHandle Move(Transform& transform, Vec3 to, float duration);
TweenHandle MoveX(Transform& transform, float to, float duration);
TweenHandle MoveY(Transform& transform, float to, float duration);
TweenHandle MoveZ(Transform& transform, float to, float duration);
TweenHandle MoveLocal(Transform& transform, Vec3 to, float duration);
TweenHandle MoveLocalX(Transform& transform, float to, float duration);
TweenHandle MoveLocalY(Transform& transform, float to, float duration);
TweenHandle MoveLocalZ(Transform& transform, float to, float duration);

// Rotation to Euler angles (degrees; SetRelative adds them to the start angles).
TweenHandle Rotate(Transform& transform, Vec3 euler, float duration, RotateMode mode = RotateMode::Shortest);
TweenHandle RotateLocal(Transform& transform, Vec3 euler, float duration, RotateMode mode = RotateMode::Shortest);
// Rotation by `degrees` (any amount, 360 is a full turn) about `axis` of the world
// (RotateBy) or of the parent's space (RotateLocalBy); always relative to the start.
TweenHandle RotateBy(Transform& transform, float degrees, Vec3 axis, float duration);
TweenHandle RotateLocalBy(Transform& transform, float degrees, Vec3 axis, float duration);

// Local scale: uniform, per axis, or one axis.
TweenHandle Scale(Transform& transform, float uniform, float duration);
TweenHandle Scale(Transform& transform, Vec3 to, float duration);
TweenHandle ScaleX(Transform& transform, float to, float duration);
TweenHandle ScaleY(Transform& transform, float to, float duration);
TweenHandle ScaleZ(Transform& transform, float to, float duration);

// Jumps to a world (Jump) or local (JumpLocal) position in `jumps` arcs, each rising
// `power` above the straight line at its middle.
TweenHandle Jump(Transform& transform, Vec3 to, float power, int jumps, float duration, bool snapping = false);
TweenHandle JumpLocal(Transform& transform, Vec3 to, float power, int jumps, float duration, bool snapping = false);

// Shakes the local rotation and returns to it: `vibrato` shakes of up to `strength`
// degrees (per axis), each turning within `randomness` degrees of the opposite of
// the one before, smaller and smaller with fadeOut.
TweenHandle ShakeRotation(Transform& transform, float duration, float strength = 90, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
TweenHandle ShakeRotation(Transform& transform, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                          bool fadeOut = true);

// A timeline of tweens that plays as one tween.
SequenceHandle Sequence();

// Kills every tween of the current engine (see TweenManager::KillAll).
void KillAll();
void SetDefaultEase(Ease ease);
[[nodiscard]] Ease DefaultEase();

// Value tweens ---------------------------------------------------------------------
// Values of type float, double, int (rounded to the nearest whole number), Vec2,
// Vec3 or Color, read through a getter when the tween starts and written through a
// setter. Give the owner of what the getter and setter reach (first argument, or
// SetLink): the tween then dies with it. Without one the tween is unbound.

template <class T>
concept TweenValue = requires {
  typename detail::ValueMath<T>::Acc;
};

namespace detail_factory {
template <class T>
detail::ValueTween<T>& NewValueTween(float duration) {
  auto& core = RequireTweens().Create<detail::ValueTween<T>>();
  core.duration = duration > 0 ? duration : 0;
  return core;
}
template <class Owner>
void LinkTo(detail::TweenCore& core, const Owner& owner) {
  if constexpr (std::is_base_of_v<Component, Owner>) {
    core.link = TweenLink(static_cast<const Component&>(owner));
  } else if constexpr (std::is_base_of_v<Object, Owner>) {
    core.link = TweenLink(static_cast<const Object&>(owner));
  }
}
}  // namespace detail_factory

template <class Get, class Set, class T = std::decay_t<std::invoke_result_t<Get&>>>
requires TweenValue<T> && std::invocable<Set&, T> TweenHandle To(Get getter, Set setter, std::type_identity_t<T> to,
                                                                 float duration) {
  auto& core = detail_factory::NewValueTween<T>(duration);
  core.getter = std::move(getter);
  core.setter = std::move(setter);
  core.target = to;
  return TweenHandle(&core);
}

// Bound to `owner`, an object or a component.
template <class Owner, class Get, class Set, class T = std::decay_t<std::invoke_result_t<Get&>>>
requires(std::is_base_of_v<Object, Owner> || std::is_base_of_v<Component, Owner>) &&
    TweenValue<T>&& std::invocable<Set&, T> TweenHandle
    To(const Owner& owner, Get getter, Set setter, std::type_identity_t<T> to, float duration) {
  TweenHandle handle = To(std::move(getter), std::move(setter), to, duration);
  return handle.SetLink(owner);
}

// From `from` (written at once) to `to`; no getter needed.
template <class T, class Set>
requires TweenValue<T> && std::invocable<Set&, T> TweenHandle FromTo(Set setter, T from, std::type_identity_t<T> to,
                                                                     float duration) {
  auto& core = detail_factory::NewValueTween<T>(duration);
  core.setter = std::move(setter);
  core.from = from;
  core.target = to;
  core.setter(from);
  return TweenHandle(&core);
}

template <class Owner, class T, class Set>
requires(std::is_base_of_v<Object, Owner> || std::is_base_of_v<Component, Owner>) &&
    TweenValue<T>&& std::invocable<Set&, T> TweenHandle
    FromTo(const Owner& owner, Set setter, T from, std::type_identity_t<T> to, float duration) {
  TweenHandle handle = FromTo(std::move(setter), from, to, duration);
  return handle.SetLink(owner);
}

// A field of an object or component (a rig weight, a fill amount, a noise gain),
// bound to its owner.
template <class Owner, class T>
requires TweenValue<T> TweenHandle To(Owner& owner, T Owner::*field, std::type_identity_t<T> to, float duration) {
  Owner* target = &owner;
  auto& core = detail_factory::NewValueTween<T>(duration);
  core.getter = [target, field] { return target->*field; };
  core.setter = [target, field](T v) { target->*field = v; };
  core.target = to;
  detail_factory::LinkTo(core, owner);
  return TweenHandle(&core);
}

}  // namespace engine::tween
