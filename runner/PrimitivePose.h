#pragma once
// The poses of the runner and the minions, built from primitives: walking swings arms
// and legs, climbing the stairs lifts the knees, sitting bends at the hips, the hang
// pose raises the arms, a hit punches, a guard flinches as blows land; the hold rig's
// weight brings the hands forward onto the paper stack and the hang rig's weight up to
// the rope. Spine bend and paper height come from the game's own override nodes
// (parents of these limbs). The easing, rest rotations and body offsets are the
// engine's LimbPoser.
//
// States are read from the animator's state name: one that contains "stairs" or
// "climb" climbs, "walk" or "run" walks, "sit" sits, "hang" hangs, "guard" or "recoil"
// guards and flinches as blows land, "hit", "fight" or "punch" hits; anything else
// stands. Objects in `hangProps` (a rope) show only while the character hangs, and
// those in `hangHides` (set pieces the hanging's view should not hold) only while it
// does not.
#include <string_view>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/visual/LimbPoser.h"

namespace engine {
class RigWeight;
}

enum class PoseKind { Stand, Walk, Climb, Sit, Hang, Hit, Guard };

// The pose a state name asks for.
PoseKind PoseOfState(std::string_view state);

class PrimitivePose : public engine::LimbPoser {
 public:
  engine::Ref<engine::RigWeight> holdRig;
  engine::Ref<engine::RigWeight> hangRig;
  std::vector<engine::Ref<engine::Object>> hangProps;
  std::vector<engine::Ref<engine::Object>> hangHides;

  // The Euler angles (degrees) the pose gives each limb at stride phase `phase`
  // (radians), before rig weights.
  [[nodiscard]] engine::LimbAngles PoseAngles(PoseKind kind, float phase) const;
  // How far back (0 to 1) a guarding body flinches at stride phase `phase`.
  [[nodiscard]] static float Flinch(float phase);

  [[nodiscard]] PoseKind current() const { return static_cast<PoseKind>(pose()); }
  [[nodiscard]] std::string_view TypeName() const override { return "PrimitivePose"; }

 protected:
  [[nodiscard]] PoseId PoseOf(std::string_view state) const override;
  [[nodiscard]] float StrideRate(PoseId pose) const override;
  [[nodiscard]] engine::LimbAngles TargetAngles(PoseId pose, float phase) const override;
  [[nodiscard]] engine::Vec3 BodyOffset(PoseId pose, float phase, engine::Vec3 offset) const override;
  void OnPose(PoseId pose) override;
};
