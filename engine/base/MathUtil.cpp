/*
 * Works in degrees at the interface and radians inside. EulerFromQuat undoes exactly the yaw,
 * pitch, roll product that QuatFromEuler builds, so the two must change together. RotateTowards
 * takes its step size from AngleBetween, and DeltaAngle gets its wrapping from Repeat.
 */
#include "engine/base/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace engine {

Quat QuatFromEuler(Vec3 degrees) {
  const Vec3 r = glm::radians(degrees);
  const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

namespace {
float Wrap360(float degrees) {
  // fmod keeps the sign of its input: -450 gives -90 here, and the next line makes it 270.
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f - 1e-4f) d = 0;  // keep 359.99995 from showing up for 0
  return d;
}
}  // namespace

Vec3 EulerFromQuat(const Quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[column][row]
  // For qy * qx * qz this matrix element is minus the sine of the pitch. Rounding can push it just
  // past 1, where asin would give NaN.
  const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y = 0;
  float z = 0;
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold roll into yaw.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quat AngleAxis(float degrees, Vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

float AngleBetween(const Quat& a, const Quat& b) {
  // atan2 of the difference keeps small angles precise, unlike acos of a dot product.
  const Quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
  // q and -q are the same rotation; abs on w picks the shorter of the two arcs.
  return glm::degrees(2.0f * std::atan2(glm::length(Vec3(d.x, d.y, d.z)), std::abs(d.w)));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float angle = AngleBetween(from, to);
  if (angle <= 1e-4f) return to;
  // With 90 degrees to go and 30 allowed, t is 1/3; the cap at 1 prevents overshoot.
  const float t = std::min(1.0f, maxDegrees / angle);
  return glm::normalize(glm::slerp(from, to, t));
}

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

float Repeat(float value, float length) {
  return std::clamp(value - std::floor(value / length) * length, 0.0f, length);
}

float DeltaAngle(float from, float to) {
  // From 10 to 350 the difference 340 becomes -20; from 350 to 10, -340 wraps to 20.
  float delta = Repeat(to - from, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

}  // namespace engine
