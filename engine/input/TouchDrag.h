#pragma once
// The touch-drag library: steering an object by dragging a finger (or the mouse).
//
//  - MultiFingerUpdater chooses the finger that steers (the oldest press still down,
//    or released this frame) and gives its movement this frame, times `deltaMultiplier`.
//  - DragTranslator moves its object by that movement, mapped to world units, with
//    damping. It runs in the update phase.
//  - AxisConstraint keeps the translator's movement of its object to one axis.
//
// All of them read the engine's PointerInput (engine.input()), which the front-end or
// a steering script in headless runs feeds.
#include <string_view>

#include "engine/base/MathUtil.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {

class TypeRegistry;

class MultiFingerUpdater : public Behaviour {
 public:
  // Scales every drag; 0 makes drags ineffective.
  float deltaMultiplier = 1.0f;

  // The steering finger's movement this frame in screen pixels, times deltaMultiplier;
  // zero when no finger is down or the updater is off or hidden.
  [[nodiscard]] Vec2 ScreenDelta() const;
  // Whether a finger is down (or was lifted this frame).
  [[nodiscard]] bool HasFinger() const;

  [[nodiscard]] std::string_view TypeName() const override { return "MultiFingerUpdater"; }
};

class DragTranslator : public Behaviour {
 public:
  // The updater whose drags move the object; when empty, the first one on the same
  // object, else the steering finger at full strength.
  Ref<MultiFingerUpdater> updater;
  // World units the object moves for a drag across the whole screen width (vertical
  // drags use the same scale).
  float sensitivity = 5.0f;
  // Directions that a horizontal and a vertical drag move along: in the world, or
  // with `localAxes` in the object's own frame as it stands (a runner turned by its
  // track is moved across the track, whichever way the track heads).
  Vec3 horizontalAxis{1.0f, 0.0f, 0.0f};
  Vec3 verticalAxis{0.0f, 0.0f, 0.0f};
  bool localAxes = false;
  // How fast the object catches up with the drag: each frame it moves the fraction
  // 1 - exp(-damping * frame time) of the movement still pending. 0 or less moves at once.
  float damping = 10.0f;

  // The world displacement applied in the latest update (zero when switched off).
  [[nodiscard]] Vec3 lastDisplacement() const { return lastDisplacement_; }
  // Dragged movement not yet applied.
  [[nodiscard]] Vec3 pendingDisplacement() const { return pending_; }
  // The world direction a horizontal drag moves the object along now.
  [[nodiscard]] Vec3 WorldHorizontalAxis() const;
  // Drops the pending movement: the object stops where it is.
  void DropPending() { pending_ = Vec3(0.0f); }

  [[nodiscard]] std::string_view TypeName() const override { return "DragTranslator"; }

 protected:
  void OnUpdate() override;
  void OnDisabled() override;

 private:
  Vec3 pending_{0.0f};
  Vec3 lastDisplacement_{0.0f};
};

// Keeps the movement a DragTranslator applies to its object to one axis, in the
// translator's frame (the world's, or the object's own with `localAxes`): the part of
// each displacement along `axis` is kept, the rest dropped. Other movers of
// the object (the runner following its track) are not affected.
class AxisConstraint : public Behaviour {
 public:
  Vec3 axis{1.0f, 0.0f, 0.0f};

  // The part of `displacement` along the axis (the displacement itself when off or
  // when the axis is zero).
  [[nodiscard]] Vec3 Constrain(Vec3 displacement) const;

  [[nodiscard]] std::string_view TypeName() const override { return "AxisConstraint"; }
};

// Registers MultiFingerUpdater ("deltaMultiplier"), DragTranslator ("updater",
// "sensitivity", "horizontalAxis", "verticalAxis", "localAxes", "damping") and AxisConstraint ("axis").
void RegisterInputTypes(TypeRegistry& registry);

}  // namespace engine
