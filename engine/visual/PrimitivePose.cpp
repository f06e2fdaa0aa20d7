/*
 * Poses a primitive figure from its animator's state name and two rig weights. OnFirstFrame
 * records the rest pose, which OnLateUpdate needs before it does anything. Each late update then
 * maps the name to a pose kind, advances the stride phase, asks PoseAngles for target angles,
 * pulls the arms towards the rig poses, and eases the shown angles and body position before
 * writing them. Phase and shown values persist between frames, so a change of pose blends from
 * wherever the limbs are.
 */
#include "engine/visual/PrimitivePose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/scene/World.h"
#include "engine/anim/Animator.h"

namespace engine {

namespace {

bool Contains(const std::string& haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

// A rig that is not set counts as weight 0, which leaves the arms as the pose has them. The clamp
// keeps Mix from overshooting its target.
float Weight(const Ref<RigWeight>& rig) { return rig ? std::clamp(rig->weight(), 0.0f, 1.0f) : 0.0f; }

Vec3 Mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;

}  // namespace

void from_json(const Json& json, PoseStateOffset& entry) {
  entry.state = json.at("state").get<std::string>();
  const Json& offset = json.at("offset");
  if (!offset.is_array() || offset.size() != 3) throw Json::type_error::create(302, "offset must be [x, y, z]", &offset);
  entry.offset = Vec3(offset[0].get<float>(), offset[1].get<float>(), offset[2].get<float>());
}

// The order of the tests decides names that contain several keywords: "RunUpStairs" climbs because
// stairs are tested before running, and "WalkHit" walks.
PoseKind PoseOfState(std::string_view state) {
  std::string lower(state);
  // The parameter is an unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (Contains(lower, "stairs") || Contains(lower, "climb")) return PoseKind::Climb;
  if (Contains(lower, "walk") || Contains(lower, "run")) return PoseKind::Walk;
  if (Contains(lower, "sit")) return PoseKind::Sit;
  if (Contains(lower, "hang")) return PoseKind::Hang;
  if (Contains(lower, "guard") || Contains(lower, "recoil")) return PoseKind::Guard;
  if (Contains(lower, "hit") || Contains(lower, "fight") || Contains(lower, "punch")) return PoseKind::Hit;
  return PoseKind::Stand;
}

PrimitivePose::Angles PrimitivePose::PoseAngles(PoseKind kind, float phase) const {
  Angles a;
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
      // Each arm moves against the leg on its side: at a quarter stride with swing 32, the left
      // leg is at -32 degrees and the left arm at 25.6.
      a.leftArm = {swing * 0.8f * s, 0, -6};
      a.rightArm = {-swing * 0.8f * s, 0, 6};
      break;
    case PoseKind::Climb: {
      // Knees up: each leg swings mostly forward of the body.
      const float lift = swing * 1.6f;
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
    // At a quarter stride the left arm reaches -90 degrees while the right waits at -30; half a
    // stride later they have swapped.
    case PoseKind::Hit: {
      // Punches in turn.
      const float left = std::max(0.0f, s);
      const float right = std::max(0.0f, -s);
      a.leftArm = {-30 - 60 * left, 0, -10};
      a.rightArm = {-30 - 60 * right, 0, 10};
      a.leftLeg = {-10, 0, 4};
      a.rightLeg = {10, 0, -4};
      break;
    }
    case PoseKind::Guard: {
      // Fists up before the face; each blow throws the arms up and out.
      const float f = Flinch(phase);
      // The arm pitch goes from -115 degrees at rest to -80 at the full jolt.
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
  const float s2 = s * s;
  return s2 * s2 * s2;
}

void PrimitivePose::OnFirstFrame() {
  const Ref<Transform>* limbs[4] = {&leftArm, &rightArm, &leftLeg, &rightLeg};
  for (int i = 0; i < 4; ++i) {
    // A limb that is not set keeps the identity. The order of the array has to match the one in
    // OnLateUpdate.
    if (Transform* t = limbs[i]->get()) runtime_.rest[i] = t->localRotation();
  }
  if (Transform* b = body.get()) runtime_.bodyRest = runtime_.bodyShown = b->localPosition();
  runtime_.rested = true;
}

void PrimitivePose::OnLateUpdate() {
  if (!runtime_.rested) return;
  const float dt = object().world().engine().time().deltaTime();
  const std::string& state = animator ? animator->state() : runtime_.state;
  // Without an animator the figure stands, but the last state name is kept and still selects a
  // body offset below.
  const PoseKind kind = animator ? PoseOfState(state) : PoseKind::Stand;
  // A new pose starts at the same point of its stride every time, so that two
  // characters that take theirs together move in step.
  if (kind != runtime_.kind) runtime_.phase = std::fmod(std::max(0.0f, phaseOffset), 1.0f) * kTwoPi;
  // Stored only after the comparison above, which needs the previous kind to notice a change.
  runtime_.kind = kind;
  runtime_.state = state;
  // Stand and Sit are left out because their angles do not use the phase.
  const bool moving = kind == PoseKind::Walk || kind == PoseKind::Climb || kind == PoseKind::Hit ||
                      kind == PoseKind::Hang || kind == PoseKind::Guard;
  const float rate = kind == PoseKind::Hang ? 0.4f : 1.0f;
  if (moving) runtime_.phase = std::fmod(runtime_.phase + dt * stepsPerSecond * kPi * rate, kTwoPi);
  for (const Ref<Object>& prop : hangProps) {
    // SetActive is called only when the prop's own flag differs, so a steady pose makes no
    // repeated calls.
    if (Object* o = prop.get(); o && o->activeSelf() != (kind == PoseKind::Hang)) o->SetActive(kind == PoseKind::Hang);
  }

  Angles target = PoseAngles(runtime_.kind, runtime_.phase);
  // Rig weights pull the arms onto the papers (in front, elbows low) or up to the rope.
  const float hold = Weight(holdRig);
  const float hang = Weight(hangRig);
  // The weights act on the target, so their effect is eased too. Hang is mixed in after hold and
  // wins at full weight: with hold 1 and hang 0.5, the left arm's x is halfway from -72 to -170,
  // at -121.
  target.leftArm = Mix(target.leftArm, Vec3(-72, 14, -4), hold);
  target.rightArm = Mix(target.rightArm, Vec3(-72, -14, 4), hold);
  target.leftArm = Mix(target.leftArm, Vec3(-170, 0, 20), hang);
  target.rightArm = Mix(target.rightArm, Vec3(-170, 0, -20), hang);

  const float k = 1.0f - std::exp(-std::max(0.0f, blendSpeed) * dt);
  if (Transform* b = body.get()) {
    Vec3 offset = runtime_.bodyRest;
    for (const PoseStateOffset& entry : stateOffsets) {
      // Names must match exactly here, including case, unlike the keyword search that picks the
      // pose. The first match wins.
      if (entry.state == state) {
        offset = entry.offset;
        break;
      }
    }
    // A guarding body rocks back (its local -z) with every blow.
    if (kind == PoseKind::Guard) offset.z -= 0.12f * Flinch(runtime_.phase);
    // The rocking goes through the same easing, so the body moves back by less than the full 0.12
    // of a blow's peak.
    runtime_.bodyShown = Mix(runtime_.bodyShown, offset, k);
    b->SetLocalPosition(runtime_.bodyShown);
  }
  Angles& shown = runtime_.shown;
  shown.leftArm = Mix(shown.leftArm, target.leftArm, k);
  shown.rightArm = Mix(shown.rightArm, target.rightArm, k);
  shown.leftLeg = Mix(shown.leftLeg, target.leftLeg, k);
  shown.rightLeg = Mix(shown.rightLeg, target.rightLeg, k);
  const Vec3 angles[4] = {shown.leftArm, shown.rightArm, shown.leftLeg, shown.rightLeg};
  const Ref<Transform>* limbs[4] = {&leftArm, &rightArm, &leftLeg, &rightLeg};
  for (int i = 0; i < 4; ++i) {
    // Starting from the stored rest rotation instead of the current one keeps the pose from piling
    // up frame after frame. The pose is on the right of the product, so it turns the limb in its
    // own rest axes.
    if (Transform* t = limbs[i]->get()) t->SetLocalRotation(runtime_.rest[i] * QuatFromEuler(angles[i]));
  }
}

}  // namespace engine
