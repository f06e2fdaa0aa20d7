#pragma once
// Vector and rotation helpers. Rotations are quaternions; Euler angles are degrees
// applied as roll about z, then pitch about x, then yaw about y (q = qy * qx * qz).
#include <cstdint>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Quat kIdentityRotation{1.0f, 0.0f, 0.0f, 0.0f};

Quat QuatFromEuler(Vec3 degrees);
// Euler angles of a rotation, each in [0, 360).
Vec3 EulerFromQuat(const Quat& q);
Quat AngleAxis(float degrees, Vec3 axis);
// Angle between two rotations in degrees, 0 to 180.
float AngleBetween(const Quat& a, const Quat& b);
// Turns `from` towards `to` by at most `maxDegrees`.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);

// Bit for bit the same (0 and -0 differ): a value worked out from it may be kept.
inline bool SameBits(float a, float b) {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}
template <glm::length_t L>
bool SameBits(const glm::vec<L, float>& a, const glm::vec<L, float>& b) {
  for (glm::length_t i = 0; i < L; ++i) {
    if (!SameBits(a[i], b[i])) return false;
  }
  return true;
}
inline bool SameBits(const Quat& a, const Quat& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

float Clamp01(float value);
float Repeat(float value, float length);
// Signed difference of two angles in degrees, in (-180, 180].
float DeltaAngle(float from, float to);

}  // namespace engine
