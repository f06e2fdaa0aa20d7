/*
 * Turns an animator's state name into eased limb rotations and a body position. The first frame
 * records the rest pose; each late update then looks up the pose, advances the stride phase, asks
 * the subclass for target angles and moves the shown values part of the way there. What is shown
 * lives in `runtime_` between frames, so a change of pose continues from the current posture.
 */
#include "engine/visual/LimbPoser.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/run/RunContext.h"
#include "engine/time/Time.h"
#include "engine/anim/Animator.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

Vec3 Mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;

}  // namespace

// `at` throws when a key is missing, and the explicit size check also refuses arrays that are too
// long, whose extra numbers would otherwise be dropped silently.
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
    // An unset limb gets the identity as its base, which keeps the four indexes aligned with the
    // arrays in OnLateUpdate.
    const Transform* t = limbs[i]->get();
    runtime_.turns[i] = detail::EulerTurn(t ? t->localRotation() : kIdentityRotation);
  }
  // Shown starts equal to rest, so the first easing step begins where the body already stands.
  if (Transform* b = body.get()) runtime_.bodyRest = runtime_.bodyShown = b->localPosition();
  runtime_.rested = true;
}

void LimbPoser::OnLateUpdate() {
  if (!runtime_.rested) return;
  const float dt = object().world().context().time().deltaTime();
  PoseId pose = kRestPose;
  if (animator) {
    const std::string& now = animator->state();
    // The flag covers the first pass: an empty state name would equal the initial empty `state`,
    // and PoseOf would not be asked.
    if (!runtime_.statePosed || now != runtime_.state) {
      runtime_.state = now;
      runtime_.statePose = PoseOf(now);
      runtime_.statePosed = true;
    }
    pose = runtime_.statePose;
  }
  const std::string& state = runtime_.state;
  // A new pose starts at the same point of its stride every time, so that two
  // figures that take theirs together move in step.
  if (pose != runtime_.pose) runtime_.phase = std::fmod(std::max(0.0f, phaseOffset), 1.0f) * kTwoPi;
  runtime_.pose = pose;
  if (const float rate = StrideRate(pose); rate > 0) {
    // A step is half a stride, hence pi per step: at 2.4 steps per second and rate 1 the phase
    // gains about 7.5 radians a second, a full stride in about 0.83 seconds.
    runtime_.phase = std::fmod(runtime_.phase + dt * stepsPerSecond * kPi * rate, kTwoPi);
  }
  OnPose(pose);

  const LimbAngles target = TargetAngles(pose, runtime_.phase);
  if (!runtime_.blendKnown || !SameBits(runtime_.blendDt, dt) || !SameBits(runtime_.blendSpeed, blendSpeed)) {
    // Exponential easing makes the result independent of frame length: at speed 10 a 0.02 second
    // frame covers about 0.18 of the remaining distance, and two frames of 0.01 cover the same.
    runtime_.blend = 1.0f - std::exp(-std::max(0.0f, blendSpeed) * dt);
    runtime_.blendDt = dt;
    runtime_.blendSpeed = blendSpeed;
    runtime_.blendKnown = true;
  }
  const float k = runtime_.blend;
  if (Transform* b = body.get()) {
    Vec3 offset = runtime_.bodyRest;
    // The first entry with the state's name wins; without a match the body eases back to its rest
    // position.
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
    if (Transform* t = limbs[i]->get()) t->SetLocalRotation(runtime_.turns[i].Of(angles[i]));
  }
}

}  // namespace engine
