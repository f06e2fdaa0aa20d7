/*
 * Works out by geometry alone, without a camera or a scene, how far a followed target may turn
 * before a sphere that turns with it leaves the frame. FollowHeadingLimit turns the target step by
 * step and asks FrameHoldsSphere about each heading.
 */
#include "app/validate/CameraFollow.h"

#include <algorithm>
#include <cmath>

namespace ledgerdash {

namespace {

using engine::Quat;
using engine::Vec3;

constexpr float kDegrees = 180.0f / 3.14159265358979f;
constexpr float kSearchStep = 0.1f;

Quat YawRotation(float degrees) { return glm::angleAxis(degrees / kDegrees, Vec3(0.0f, 1.0f, 0.0f)); }

}  // namespace

bool FrameHoldsSphere(const FollowRig& rig, Vec3 position, Quat rotation, Vec3 centre, float radius) {
  const Vec3 eye = position + (rig.followInTargetSpace ? rotation * rig.followOffset : rig.followOffset);
  const Vec3 looked = position + rig.lookAtOffset - eye;
  if (glm::length(looked) < 1e-6f) return false;
  // The camera's axes as VirtualCamera turns it: forward at the look-at point, world up kept up.
  const Vec3 forward = glm::normalize(looked);
  Vec3 right = glm::cross(Vec3(0.0f, 1.0f, 0.0f), forward);
  if (glm::length(right) < 1e-6f) return false;
  right = glm::normalize(right);
  const Vec3 up = glm::cross(forward, right);
  const Vec3 d = centre - eye;
  const float depth = glm::dot(d, forward);
  if (depth <= radius) return false;
  // Half the frame's size at the depth of the centre: at 60 degrees and depth 10 the half height
  // is 10 * tan(30) = 5.77, and an aspect of 0.5 makes the half width 2.89.
  const float halfHeight = depth * std::tan(rig.fieldOfView * 0.5f / kDegrees);
  const float halfWidth = halfHeight * rig.aspect;
  return std::abs(glm::dot(d, right)) + radius <= halfWidth && std::abs(glm::dot(d, up)) + radius <= halfHeight;
}

float FollowHeadingLimit(const FollowRig& rig, Vec3 localCentre, float radius) {
  constexpr int kSteps = 1800;  // tenths of a degree up to 180
  int held = kSteps;
  for (const float side : {1.0f, -1.0f}) {
    for (int step = 0; step <= kSteps; ++step) {
      const Quat rotation = YawRotation(side * static_cast<float>(step) * kSearchStep);
      if (!FrameHoldsSphere(rig, Vec3(0.0f), rotation, rotation * localCentre, radius)) {
        // The worse side counts: a first failure at step 241 on one side and 253 on the other
        // leaves 240, so 24 degrees. A failure at step 0 gives -1, which the return raises to 0.
        held = std::min(held, step - 1);
        break;
      }
    }
  }
  return std::max(0, held) * kSearchStep;
}

}  // namespace ledgerdash
