#pragma once
// Poses a figure built from primitives by its animator's state: two arms, two legs and
// optionally the whole body. The poses themselves are the game's: a subclass says which
// pose a state name asks for, how fast its stride runs and the limb angles it gives at a
// point of the stride. This component eases the limbs towards them, after everything
// else in the frame (late update), so a headless run and the window pose alike. Each
// limb keeps its own rest rotation and the pose is added to it.
//
// A state may also carry the whole body somewhere (`body`, a node above every posed
// part): `stateOffsets` gives the body's local position per state name, eased in like
// the limbs, e.g. onto a seat behind the figure.
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/MathUtil.h"
#include "engine/base/Trace.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/visual/internal/EulerTurn.h"

namespace engine {

class Animator;

// In content: {"state": "Jailed", "offset": [0, -0.4, -1.3]}.
struct PoseStateOffset {
  std::string state;
  Vec3 offset{0.0f};
};
void from_json(const Json& json, PoseStateOffset& entry);

// Euler angles (degrees) of the four limbs, added to their rest rotations.
struct LimbAngles {
  Vec3 leftArm{0.0f}, rightArm{0.0f}, leftLeg{0.0f}, rightLeg{0.0f};
};

class LimbPoser : public Behaviour {
 public:
  // A subclass's own numbering of its poses; 0 is the rest pose, taken without an animator.
  using PoseId = int;
  static constexpr PoseId kRestPose = 0;

  Ref<Animator> animator;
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

 protected:
  // The pose a state name asks for. It depends on the name alone: it is asked again
  // only when the animator's state changes.
  [[nodiscard]] virtual PoseId PoseOf(std::string_view state) const = 0;
  // How fast the stride of `pose` runs, as a share of `stepsPerSecond`; 0 holds it still.
  [[nodiscard]] virtual float StrideRate(PoseId pose) const = 0;
  // The limb angles `pose` gives at stride phase `phase` (radians).
  [[nodiscard]] virtual LimbAngles TargetAngles(PoseId pose, float phase) const = 0;
  // Where the body goes in `pose`, given the offset its state asks for.
  [[nodiscard]] virtual Vec3 BodyOffset(PoseId /*pose*/, float /*phase*/, Vec3 offset) const { return offset; }
  // Called every late update with the pose just taken, before the limbs move.
  virtual void OnPose(PoseId /*pose*/) {}

  [[nodiscard]] PoseId pose() const { return runtime_.pose; }

  void OnFirstFrame() override;
  void OnLateUpdate() override;

 private:
  struct Runtime {
    bool rested = false;
    detail::EulerTurn turns[4];  // each limb's rest rotation turned by its pose angles
    LimbAngles shown;
    float phase = 0;
    PoseId pose = kRestPose;
    std::string state;        // the animator's state when last seen
    bool statePosed = false;  // statePose holds PoseOf(state)
    PoseId statePose = kRestPose;
    bool blendKnown = false;  // blend was worked out for blendDt and blendSpeed
    float blendDt = 0;
    float blendSpeed = 0;
    float blend = 0;
    Vec3 bodyRest{0.0f};
    Vec3 bodyShown{0.0f};
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }
  };
  Runtime runtime_;
};

}  // namespace engine
