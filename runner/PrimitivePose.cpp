/*
 * Turns an animator state's name into limb angles in stages: the name is matched to a pose, the
 * stride phase moves that pose's limbs along sine curves, and the rig weights then pull the arms
 * away from the result. The overrides trade poses with LimbPoser as plain integer ids, cast to and
 * from PoseKind on the way. The angle, flinch and offset functions keep no state, so the same
 * pose, phase, swing and weights give the same answer. Only the pose callback changes scene
 * objects, when it switches the props and set pieces.
 */
#include "runner/PrimitivePose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/Object.h"

namespace {

using engine::LimbAngles;
using engine::Vec3;

// The enum's values double as pose ids, so moving Stand to another value stops the build here.
static_assert(static_cast<int>(PoseKind::Stand) == engine::LimbPoser::kRestPose, "standing is the rest pose");

bool Contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

// An unset rig counts as weight 0, and the clamp keeps Mix from overshooting either end pose.
float Weight(const engine::Ref<engine::RigWeight>& rig) { return rig ? std::clamp(rig->weight(), 0.0f, 1.0f) : 0.0f; }

Vec3 Mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

engine::TypeDescriptor Describe() {
  using engine::Field;
  return engine::DescribeComponent<PrimitivePose>(
      "PrimitivePose", Field("animator", &PrimitivePose::animator), Field("holdRig", &PrimitivePose::holdRig),
      Field("hangRig", &PrimitivePose::hangRig), Field("leftArm", &PrimitivePose::leftArm),
      Field("rightArm", &PrimitivePose::rightArm), Field("leftLeg", &PrimitivePose::leftLeg),
      Field("rightLeg", &PrimitivePose::rightLeg), Field("stepsPerSecond", &PrimitivePose::stepsPerSecond),
      Field("swing", &PrimitivePose::swing), Field("blendSpeed", &PrimitivePose::blendSpeed),
      Field("phaseOffset", &PrimitivePose::phaseOffset), Field("body", &PrimitivePose::body),
      Field("stateOffsets", &PrimitivePose::stateOffsets), Field("hangProps", &PrimitivePose::hangProps),
      Field("hangHides", &PrimitivePose::hangHides));
}

const bool kRegistered = engine::TypeRegistry::Instance().Add(Describe());

}  // namespace

PoseKind PoseOfState(std::string_view state) {
  std::string lower(state);
  // The lambda takes unsigned char because std::tolower is undefined for the negative values a
  // plain char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The first match wins, so the order of these tests matters: "WalkStairs" climbs although it
  // contains "walk", and "GuardHit" guards instead of punching.
  if (Contains(lower, "stairs") || Contains(lower, "climb")) return PoseKind::Climb;
  if (Contains(lower, "walk") || Contains(lower, "run")) return PoseKind::Walk;
  if (Contains(lower, "sit")) return PoseKind::Sit;
  if (Contains(lower, "hang")) return PoseKind::Hang;
  if (Contains(lower, "guard") || Contains(lower, "recoil")) return PoseKind::Guard;
  if (Contains(lower, "hit") || Contains(lower, "fight") || Contains(lower, "punch")) return PoseKind::Hit;
  return PoseKind::Stand;
}

LimbAngles PrimitivePose::PoseAngles(PoseKind kind, float phase) const {
  LimbAngles a;
  const float s = std::sin(phase);
  switch (kind) {
    case PoseKind::Stand:
      a.leftArm = {0, 0, -4};
      a.rightArm = {0, 0, 4};
      break;
    case PoseKind::Walk:
      // Negative x swings forward (the limbs hang down their local -y).
      a.leftLeg = {-swing * s, 0, 0};
      a.rightLeg = {swing * s, 0, 0};
      // Each arm swings against the leg on its own side at 0.8 of the reach: with swing 30 and s =
      // 1 the left leg is at -30 and the left arm at 24.
      a.leftArm = {swing * 0.8f * s, 0, -6};
      a.rightArm = {-swing * 0.8f * s, 0, 6};
      break;
    case PoseKind::Climb: {
      // Knees up: each leg swings mostly forward of the body.
      const float lift = swing * 1.6f;
      // With swing 30 the lift is 48, so the left leg comes up to -48 at s = 1 and the right leg
      // to -48 at s = -1.
      a.leftLeg = {s > 0 ? -lift * s : -8 * s, 0, 0};
      a.rightLeg = {s < 0 ? lift * s : -8 * s, 0, 0};
      a.leftArm = {swing * s, 0, -8};
      a.rightArm = {-swing * s, 0, 8};
      break;
    }
    case PoseKind::Sit:
      a.leftLeg = {-90, 0, 4};
      a.rightLeg = {-90, 0, -4};
      a.leftArm = {-25, 0, -10};
      a.rightArm = {-25, 0, 10};
      break;
    case PoseKind::Hang:
      // Both hands up on the one rope above the head.
      a.leftArm = {-170, 0, 20};
      a.rightArm = {-170, 0, -20};
      a.leftLeg = {6 * s, 0, 3};
      a.rightLeg = {-6 * s, 0, -3};
      break;
    case PoseKind::Hit: {
      // Punches in turn.
      const float left = std::max(0.0f, s);
      const float right = std::max(0.0f, -s);
      // Only one of the two is above zero at a time: at s = 1 the left arm reaches -90 while the
      // right waits at -30.
      a.leftArm = {-30 - 60 * left, 0, -10};
      a.rightArm = {-30 - 60 * right, 0, 10};
      a.leftLeg = {-10, 0, 4};
      a.rightLeg = {10, 0, -4};
      break;
    }
    case PoseKind::Guard: {
      // Fists up before the face; each blow throws the arms up and out.
      const float f = Flinch(phase);
      // Between blows the arms are at -115; at f = 1 they are at -80 and their outward tilt has
      // grown from 25 to 45.
      a.leftArm = {-115 + 35 * f, 20, -25 - 20 * f};
      a.rightArm = {-115 + 35 * f, -20, 25 + 20 * f};
      a.leftLeg = {-14 + 10 * f, 0, 6};
      a.rightLeg = {14 + 6 * f, 0, -6};
      break;
    }
  }
  return a;
}

float PrimitivePose::Flinch(float phase) {
  // A sharp jolt at each half stride, when a punch of the Hit pose is at its peak.
  const float s = std::abs(std::sin(phase));
  // The sixth power narrows the peak: phase pi/4 gives 0.125 and pi/2 gives 1.
  const float s2 = s * s;
  return s2 * s2 * s2;
}

PrimitivePose::PoseId PrimitivePose::PoseOf(std::string_view state) const {
  return static_cast<PoseId>(PoseOfState(state));
}

float PrimitivePose::StrideRate(PoseId pose) const {
  // Stand and Sit take nothing from the phase, so theirs need not advance. With no default label,
  // compilers can warn when a new kind is left out.
  switch (static_cast<PoseKind>(pose)) {
    case PoseKind::Stand:
    case PoseKind::Sit: return 0.0f;
    case PoseKind::Hang: return 0.4f;  // a slow sway on the rope
    case PoseKind::Walk:
    case PoseKind::Climb:
    case PoseKind::Hit:
    case PoseKind::Guard: break;
  }
  return 1.0f;
}

LimbAngles PrimitivePose::TargetAngles(PoseId pose, float phase) const {
  LimbAngles target = PoseAngles(static_cast<PoseKind>(pose), phase);
  // Rig weights pull the arms onto the papers (in front, elbows low) or up to the rope.
  const float hold = Weight(holdRig);
  const float hang = Weight(hangRig);
  // Hang is mixed over the result of hold, so a full hang weight wins. Hold 1 with hang 0.5 puts x
  // at -121, halfway from -72 to -170.
  target.leftArm = Mix(target.leftArm, Vec3(-72, 14, -4), hold);
  target.rightArm = Mix(target.rightArm, Vec3(-72, -14, 4), hold);
  target.leftArm = Mix(target.leftArm, Vec3(-170, 0, 20), hang);
  target.rightArm = Mix(target.rightArm, Vec3(-170, 0, -20), hang);
  return target;
}

Vec3 PrimitivePose::BodyOffset(PoseId pose, float phase, Vec3 offset) const {
  // A guarding body rocks back (its local -z) with every blow.
  if (static_cast<PoseKind>(pose) == PoseKind::Guard) offset.z -= 0.12f * Flinch(phase);
  return offset;
}

void PrimitivePose::OnPose(PoseId pose) {
  const bool hanging = static_cast<PoseKind>(pose) == PoseKind::Hang;
  for (const engine::Ref<engine::Object>& prop : hangProps) {
    // Empty references are skipped, and SetActive is called only when the state really changes.
    if (engine::Object* o = prop.get(); o && o->activeSelf() != hanging) o->SetActive(hanging);
  }
  for (const engine::Ref<engine::Object>& piece : hangHides) {
    if (engine::Object* o = piece.get(); o && o->activeSelf() == hanging) o->SetActive(!hanging);
  }
}
