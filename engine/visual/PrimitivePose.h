#pragma once
// Poses a character built from primitives by its animation state and rig weights:
// walking swings arms and legs, climbing lifts the knees, sitting bends at the hips,
// the hang pose raises the arms, a hit punches; the hold rig's weight brings the
// hands forward onto the paper stack and the hang rig's weight up to the rope.
// It turns the limb nodes it names, after everything else in the frame, so a
// headless run and the window pose alike. Each limb keeps its own rest rotation and
// the pose is added to it; spine bend and paper height come from the game's own
// override nodes (parents of these limbs).
//
// States are read from the animator's state name: one that contains "stairs" or
// "climb" climbs, "walk" or "run" walks, "sit" sits, "hang" hangs, "hit", "fight" or
// "punch" hits; anything else stands.
#include <string_view>

#include "engine/base/MathUtil.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {

class Animator;
class RigWeight;

enum class PoseKind { Stand, Walk, Climb, Sit, Hang, Hit };

// The pose a state name asks for.
PoseKind PoseOfState(std::string_view state);

class PrimitivePose : public Behaviour {
 public:
  Ref<Animator> animator;
  Ref<RigWeight> holdRig;
  Ref<RigWeight> hangRig;
  Ref<Transform> leftArm;
  Ref<Transform> rightArm;
  Ref<Transform> leftLeg;
  Ref<Transform> rightLeg;
  float stepsPerSecond = 2.4f;  // one step is half a stride
  float swing = 32;             // degrees of a leg's swing each way
  float blendSpeed = 10;        // how fast a new pose is taken, per second

  // The Euler angles (degrees) the pose gives each limb at stride phase `phase`
  // (radians), before rig weights: left arm, right arm, left leg, right leg.
  struct Angles {
    Vec3 leftArm{0.0f}, rightArm{0.0f}, leftLeg{0.0f}, rightLeg{0.0f};
  };
  [[nodiscard]] Angles PoseAngles(PoseKind kind, float phase) const;

  [[nodiscard]] PoseKind current() const { return runtime_.kind; }
  [[nodiscard]] std::string_view TypeName() const override { return "PrimitivePose"; }

 protected:
  void OnFirstFrame() override;
  void OnLateUpdate() override;

 private:
  struct Runtime {
    bool rested = false;
    Quat rest[4] = {kIdentityRotation, kIdentityRotation, kIdentityRotation, kIdentityRotation};
    Angles shown;
    float phase = 0;
    PoseKind kind = PoseKind::Stand;
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }
  };
  Runtime runtime_;
};

}  // namespace engine
