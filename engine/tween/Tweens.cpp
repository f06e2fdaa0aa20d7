/*
 * Creates the library's transform tweens and sequences and passes its global controls on to the
 * current engine's TweenManager. The short public functions choose a property, space and axis and
 * hand them to a shared builder, which takes a pooled core from NewTween, fills in the fields of
 * its kind and returns a handle. These calls do not move the transform: the manager steps a new
 * tween from a later frame on, and its start is captured only then.
 */
#include "engine/tween/Tweens.h"

#include "engine/tween/internal/SequenceCore.h"

namespace engine::tween {

namespace {

using detail::JumpTween;
using detail::RotationTween;
using detail::ShakeTween;
using detail::VectorTween;

TweenManager& Manager() { return RequireTweens(); }

// Create has already set the manager, pool, creation frame and default easing, so this adds only
// what transform tweens share and each builder then sets the fields of its own kind.
template <class T>
T& NewTween(Transform& transform, float duration) {
  T& core = Manager().Create<T>();
  // A negative or NaN duration fails the comparison and becomes 0, so a tween with finite loops
  // jumps to its end on its first step.
  core.duration = duration > 0 ? duration : 0;
  // The core holds a plain pointer to the transform, so it needs this link: the manager drops a
  // tween whose target is gone instead of stepping it.
  core.link = TweenLink(transform.object());
  core.transform = &transform;
  return core;
}

// An axis of -1 goes with a target for the whole vector; 0, 1 or 2 goes with a target from OnAxis,
// where only that component carries a value.
TweenHandle Vector(Transform& transform, VectorTween::Property property, int axis, Vec3 to, float duration) {
  auto& core = NewTween<VectorTween>(transform, duration);
  core.property = property;
  core.axis = axis;
  core.target = to;
  return TweenHandle(&core);
}

// MoveY to 2.4 gives (0, 2.4, 0); the zeros are filler, not destinations.
Vec3 OnAxis(int axis, float value) {
  Vec3 v(0.0f);
  v[axis] = value;
  return v;
}

TweenHandle RotateTo(Transform& transform, bool world, Vec3 euler, float duration, RotateMode mode) {
  auto& core = NewTween<RotationTween>(transform, duration);
  core.world = world;
  // Any mode other than Beyond360 falls back to the shortest way round.
  core.kind = mode == RotateMode::Beyond360 ? RotationTween::Kind::ToBeyond360 : RotationTween::Kind::ToShortest;
  core.euler = euler;
  return TweenHandle(&core);
}

// Unlike RotateTo, this stores an angle and an axis rather than Euler angles, with the angle kept
// in degrees.
TweenHandle Turn(Transform& transform, bool world, float degrees, Vec3 axis, float duration) {
  auto& core = NewTween<RotationTween>(transform, duration);
  core.world = world;
  core.kind = RotationTween::Kind::ByAngle;
  core.angle = degrees;
  core.axis = axis;
  return TweenHandle(&core);
}

TweenHandle JumpTo(Transform& transform, bool world, Vec3 to, float power, int jumps, float duration, bool snapping) {
  auto& core = NewTween<JumpTween>(transform, duration);
  core.world = world;
  core.target = to;
  core.power = power;
  // At least one arc: 0 or -3 jumps become 1.
  core.jumps = jumps < 1 ? 1 : jumps;
  core.snapping = snapping;
  return TweenHandle(&core);
}

}  // namespace

using P = VectorTween::Property;

TweenHandle Move(Transform& t, Vec3 to, float d) { return Vector(t, P::Position, -1, to, d); }
TweenHandle MoveX(Transform& t, float to, float d) { return Vector(t, P::Position, 0, OnAxis(0, to), d); }
TweenHandle MoveY(Transform& t, float to, float d) { return Vector(t, P::Position, 1, OnAxis(1, to), d); }
TweenHandle MoveZ(Transform& t, float to, float d) { return Vector(t, P::Position, 2, OnAxis(2, to), d); }
TweenHandle MoveLocal(Transform& t, Vec3 to, float d) { return Vector(t, P::LocalPosition, -1, to, d); }
TweenHandle MoveLocalX(Transform& t, float to, float d) { return Vector(t, P::LocalPosition, 0, OnAxis(0, to), d); }
TweenHandle MoveLocalY(Transform& t, float to, float d) { return Vector(t, P::LocalPosition, 1, OnAxis(1, to), d); }
TweenHandle MoveLocalZ(Transform& t, float to, float d) { return Vector(t, P::LocalPosition, 2, OnAxis(2, to), d); }

TweenHandle Rotate(Transform& t, Vec3 euler, float d, RotateMode mode) { return RotateTo(t, true, euler, d, mode); }
TweenHandle RotateLocal(Transform& t, Vec3 euler, float d, RotateMode mode) {
  return RotateTo(t, false, euler, d, mode);
}
TweenHandle RotateBy(Transform& t, float degrees, Vec3 axis, float d) { return Turn(t, true, degrees, axis, d); }
TweenHandle RotateLocalBy(Transform& t, float degrees, Vec3 axis, float d) { return Turn(t, false, degrees, axis, d); }

TweenHandle Scale(Transform& t, float uniform, float d) { return Vector(t, P::LocalScale, -1, Vec3(uniform), d); }
TweenHandle Scale(Transform& t, Vec3 to, float d) { return Vector(t, P::LocalScale, -1, to, d); }
TweenHandle ScaleX(Transform& t, float to, float d) { return Vector(t, P::LocalScale, 0, OnAxis(0, to), d); }
TweenHandle ScaleY(Transform& t, float to, float d) { return Vector(t, P::LocalScale, 1, OnAxis(1, to), d); }
TweenHandle ScaleZ(Transform& t, float to, float d) { return Vector(t, P::LocalScale, 2, OnAxis(2, to), d); }

TweenHandle Jump(Transform& t, Vec3 to, float power, int jumps, float d, bool snapping) {
  return JumpTo(t, true, to, power, jumps, d, snapping);
}
TweenHandle JumpLocal(Transform& t, Vec3 to, float power, int jumps, float d, bool snapping) {
  return JumpTo(t, false, to, power, jumps, d, snapping);
}

// The Vec3 argument selects the per-axis overload below; passing the bare float would call this
// function again.
TweenHandle ShakeRotation(Transform& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  return ShakeRotation(t, d, Vec3(strength), vibrato, randomness, fadeOut);
}

TweenHandle ShakeRotation(Transform& t, float d, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
  auto& core = NewTween<ShakeTween>(t, d);
  core.strength = strength;
  core.vibrato = vibrato;
  core.randomness = randomness;
  core.fadeOut = fadeOut;
  return TweenHandle(&core);
}

// No duration or link is set here: the length starts at 0 and grows as tweens and intervals are
// added.
SequenceHandle Sequence() {
  auto& core = Manager().Create<detail::SequenceCore>();
  core.ease = Ease::Linear;  // a sequence keeps its children's timing unless told otherwise
  return SequenceHandle(&core);
}

// Does nothing without a current engine, whereas the functions that create tweens require one.
void KillAll() {
  if (TweenManager* m = CurrentTweens()) m->KillAll();
}

// Affects only tweens created afterwards, because Create copies the default into each core.
void SetDefaultEase(Ease ease) { Manager().SetDefaultEase(ease); }

Ease DefaultEase() { return Manager().defaultEase(); }

}  // namespace engine::tween
