#include "engine/visual/LimbPoser.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/time/RunContext.h"
#include "engine/time/Time.h"
#include "engine/anim/Animator.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

Vec3 Mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;

}  // namespace

void from_json(const Json& json, PoseStateOffset& entry) {
  entry.state = json.at("state").get<std::string>();
  const Json& offset = json.at("offset");
  if (!offset.is_array() || offset.size() != 3)
    throw Json::type_error::create(302, "offset must be [x, y, z]", &offset);
  entry.offset = Vec3(offset[0].get<float>(), offset[1].get<float>(), offset[2].get<float>());
}

void LimbPoser::OnFirstFrame() {
  const Ref<Transform>* limbs[4] = {&leftArm, &rightArm, &leftLeg, &rightLeg};
  for (int i = 0; i < 4; ++i) {
    if (Transform* t = limbs[i]->get()) runtime_.rest[i] = t->localRotation();
  }
  if (Transform* b = body.get()) runtime_.bodyRest = runtime_.bodyShown = b->localPosition();
  runtime_.rested = true;
}

void LimbPoser::OnLateUpdate() {
  if (!runtime_.rested) return;
  const float dt = object().world().context().time().deltaTime();
  const std::string& state = animator ? animator->state() : runtime_.state;
  const PoseId pose = animator ? PoseOf(state) : kRestPose;
  // A new pose starts at the same point of its stride every time, so that two
  // figures that take theirs together move in step.
  if (pose != runtime_.pose) runtime_.phase = std::fmod(std::max(0.0f, phaseOffset), 1.0f) * kTwoPi;
  runtime_.pose = pose;
  runtime_.state = state;
  if (const float rate = StrideRate(pose); rate > 0) {
    runtime_.phase = std::fmod(runtime_.phase + dt * stepsPerSecond * kPi * rate, kTwoPi);
  }
  OnPose(pose);

  const LimbAngles target = TargetAngles(pose, runtime_.phase);
  const float k = 1.0f - std::exp(-std::max(0.0f, blendSpeed) * dt);
  if (Transform* b = body.get()) {
    Vec3 offset = runtime_.bodyRest;
    for (const PoseStateOffset& entry : stateOffsets) {
      if (entry.state == state) {
        offset = entry.offset;
        break;
      }
    }
    runtime_.bodyShown = Mix(runtime_.bodyShown, BodyOffset(pose, runtime_.phase, offset), k);
    b->SetLocalPosition(runtime_.bodyShown);
  }
  LimbAngles& shown = runtime_.shown;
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
