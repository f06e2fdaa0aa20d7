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
// "climb" climbs, "walk" or "run" walks, "sit" sits, "hang" hangs, "guard" or "recoil"
// guards and flinches as blows land, "hit", "fight" or "punch" hits; anything else
// stands.
//
// A state may also carry the whole body somewhere (`body`, a node above every posed
// part): `stateOffsets` gives the body's local position per state name, eased in like
// the limbs, e.g. onto a seat behind the character. Objects in `hangProps` (a rope)
// show only while the character hangs.
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/base/MathUtil.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {

class Animator;
class RigWeight;

enum class PoseKind { Stand, Walk, Climb, Sit, Hang, Hit, Guard };

// The pose a state name asks for.
PoseKind PoseOfState(std::string_view state);

// In content: {"state": "Jailed", "offset": [0, -0.4, -1.3]}.
struct PoseStateOffset {
  std::string state;
  Vec3 offset{0.0f};
};
void from_json(const Json& json, PoseStateOffset& entry);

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
  float phaseOffset = 0;        // where in the stride a new pose starts, in strides (0 to 1)
  Ref<Transform> body;
  std::vector<PoseStateOffset> stateOffsets;
  std::vector<Ref<Object>> hangProps;

  // The Euler angles (degrees) the pose gives each limb at stride phase `phase`
  // (radians), before rig weights: left arm, right arm, left leg, right leg.
  struct Angles {
    Vec3 leftArm{0.0f}, rightArm{0.0f}, leftLeg{0.0f}, rightLeg{0.0f};
  };
  [[nodiscard]] Angles PoseAngles(PoseKind kind, float phase) const;
  // How far back (0 to 1) a guarding body flinches at stride phase `phase`.
  [[nodiscard]] static float Flinch(float phase);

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
    std::string state;
    Vec3 bodyRest{0.0f};
    Vec3 bodyShown{0.0f};
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }
  };
  Runtime runtime_;
};

}  // namespace engine
