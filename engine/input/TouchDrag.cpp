/*
 * Turns the steering finger's pixel movement into world movement of an object. On each update
 * DragTranslator takes the frame's delta, maps it to world units, lets an AxisConstraint on the
 * same object project it, and adds it to a pending total. A damped share of that total then moves
 * the transform, so the object can keep gliding after the finger stops.
 */
#include "engine/input/TouchDrag.h"

#include <cmath>

#include "engine/run/RunContext.h"
#include "engine/time/Time.h"
#include "engine/device/Screen.h"
#include "engine/input/PointerInput.h"
#include "engine/scene/World.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

namespace {

// The steering finger: the oldest press that is down this frame (or lifted during it).
Vec2 SteeringDelta(RunContext& engine) {
  const auto& pointers = engine.input().pointers();
  return pointers.empty() ? Vec2(0.0f) : pointers.front().delta;
}

}  // namespace

Vec2 MultiFingerUpdater::ScreenDelta() const {
  if (!isActiveAndEnabled()) return Vec2(0.0f);
  return SteeringDelta(object().world().context()) * deltaMultiplier;
}

bool MultiFingerUpdater::HasFinger() const {
  return isActiveAndEnabled() && !object().world().context().input().pointers().empty();
}

void DragTranslator::OnUpdate() {
  RunContext& engine = object().world().context();
  const MultiFingerUpdater* source = updater.get();
  if (!source) source = GetComponent<MultiFingerUpdater>();
  // An updater that is found but switched off gives zero here; it does not fall back to the raw
  // finger.
  const Vec2 screen = source ? source->ScreenDelta() : SteeringDelta(engine);

  const int width = engine.screen().width;
  if (width > 0 && (screen.x != 0 || screen.y != 0)) {
    // With sensitivity 5 and a unit axis, 108 pixels on a 1080-pixel-wide screen give 0.5 units.
    Vec3 world = (screen.x * horizontalAxis + screen.y * verticalAxis) * (sensitivity / static_cast<float>(width));
    if (const auto* constraint = GetComponent<AxisConstraint>()) world = constraint->Constrain(world);
    // Rotation comes after the constraint because the constraint's axis is in the same unrotated
    // frame as the drag axes.
    if (localAxes) world = transform().rotation() * world;
    // A NaN or infinity added to the pending total would persist into later updates and reach the
    // position.
    if (std::isfinite(world.x) && std::isfinite(world.y) && std::isfinite(world.z)) pending_ += world;
  }

  const float dt = engine.time().deltaTime();
  // The exponential makes the glide independent of frame rate: at damping 10, one 0.1 s frame or
  // two of 0.05 s both leave about 37% pending.
  const float share = damping > 0 ? 1.0f - std::exp(-damping * dt) : 1.0f;
  const Vec3 applied = pending_ * share;
  pending_ -= applied;
  lastDisplacement_ = applied;
  if (applied != Vec3(0.0f)) transform().SetPosition(transform().position() + applied);
}

Vec3 DragTranslator::WorldHorizontalAxis() const {
  return localAxes ? transform().rotation() * horizontalAxis : horizontalAxis;
}

// Pending movement is kept, so the next update after re-enabling continues it.
void DragTranslator::OnDisabled() { lastDisplacement_ = Vec3(0.0f); }

Vec3 AxisConstraint::Constrain(Vec3 displacement) const {
  const float length = glm::length(axis);
  // The negated comparison also catches a NaN length.
  if (!isActiveAndEnabled() || !(length > 1e-6f)) return displacement;
  const Vec3 direction = axis / length;
  return direction * glm::dot(displacement, direction);
}

void RegisterInputTypes(TypeRegistry& registry) {
  registry.Add(DescribeComponent<MultiFingerUpdater>("MultiFingerUpdater",
                                                     Field("deltaMultiplier", &MultiFingerUpdater::deltaMultiplier)));
  registry.Add(DescribeComponent<DragTranslator>(
      "DragTranslator", Field("updater", &DragTranslator::updater), Field("sensitivity", &DragTranslator::sensitivity),
      Field("horizontalAxis", &DragTranslator::horizontalAxis), Field("verticalAxis", &DragTranslator::verticalAxis),
      Field("localAxes", &DragTranslator::localAxes), Field("damping", &DragTranslator::damping)));
  registry.Add(DescribeComponent<AxisConstraint>("AxisConstraint", Field("axis", &AxisConstraint::axis)));
}

}  // namespace engine
