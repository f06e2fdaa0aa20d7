#include "engine/visual/PrimitivePose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/anim/Animator.h"

namespace engine {

namespace {

bool Contains(const std::string& haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

float Weight(const Ref<RigWeight>& rig) { return rig ? std::clamp(rig->weight(), 0.0f, 1.0f) : 0.0f; }

Vec3 Mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

}  // namespace

PoseKind PoseOfState(std::string_view state) {
  std::string lower(state);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (Contains(lower, "stairs") || Contains(lower, "climb")) return PoseKind::Climb;
  if (Contains(lower, "walk") || Contains(lower, "run")) return PoseKind::Walk;
  if (Contains(lower, "sit")) return PoseKind::Sit;
  if (Contains(lower, "hang")) return PoseKind::Hang;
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
      a.leftArm = {-170, 0, -12};
      a.rightArm = {-170, 0, 12};
      a.leftLeg = {6 * s, 0, 3};
      a.rightLeg = {-6 * s, 0, -3};
      break;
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
  }
  return a;
}

void PrimitivePose::OnFirstFrame() {
  const Ref<Transform>* limbs[4] = {&leftArm, &rightArm, &leftLeg, &rightLeg};
  for (int i = 0; i < 4; ++i) {
    if (Transform* t = limbs[i]->get()) runtime_.rest[i] = t->localRotation();
  }
  runtime_.rested = true;
}

void PrimitivePose::OnLateUpdate() {
  if (!runtime_.rested) return;
  const float dt = Engine::Current().time().deltaTime();
  runtime_.kind = animator ? PoseOfState(animator->state()) : PoseKind::Stand;
  const bool moving = runtime_.kind == PoseKind::Walk || runtime_.kind == PoseKind::Climb ||
                      runtime_.kind == PoseKind::Hit || runtime_.kind == PoseKind::Hang;
  const float rate = runtime_.kind == PoseKind::Hang ? 0.4f : 1.0f;
  if (moving) runtime_.phase = std::fmod(runtime_.phase + dt * stepsPerSecond * 3.14159265f * rate, 6.28318531f);

  Angles target = PoseAngles(runtime_.kind, runtime_.phase);
  // Rig weights pull the arms onto the papers (in front, elbows low) or up to the rope.
  const float hold = Weight(holdRig);
  const float hang = Weight(hangRig);
  target.leftArm = Mix(target.leftArm, Vec3(-72, 14, -4), hold);
  target.rightArm = Mix(target.rightArm, Vec3(-72, -14, 4), hold);
  target.leftArm = Mix(target.leftArm, Vec3(-170, 0, -12), hang);
  target.rightArm = Mix(target.rightArm, Vec3(-170, 0, 12), hang);

  const float k = 1.0f - std::exp(-std::max(0.0f, blendSpeed) * dt);
  Angles& shown = runtime_.shown;
  shown.leftArm = Mix(shown.leftArm, target.leftArm, k);
  shown.rightArm = Mix(shown.rightArm, target.rightArm, k);
  shown.leftLeg = Mix(shown.leftLeg, target.leftLeg, k);
  shown.rightLeg = Mix(shown.rightLeg, target.rightLeg, k);
  const Vec3 angles[4] = {shown.leftArm, shown.rightArm, shown.leftLeg, shown.rightLeg};
  const Ref<Transform>* limbs[4] = {&leftArm, &rightArm, &leftLeg, &rightLeg};
  for (int i = 0; i < 4; ++i) {
    if (Transform* t = limbs[i]->get()) t->SetLocalRotation(runtime_.rest[i] * QuatFromEuler(angles[i]));
  }
}

}  // namespace engine
