#pragma once
// A base rotation turned by Euler angles, worked out again only where the angles
// change: the same bits as base * QuatFromEuler(degrees), with the turn about each axis
// kept while that angle holds (a walking leg swings about x alone) and the whole
// rotation kept while all three do. Angles are compared bit for bit, so +0 and -0
// count as different.
#include <cstdint>
#include <cstring>

#include "engine/base/MathUtil.h"

namespace engine::detail {

// Same bits: a kept result stands only for exactly the input it came from.
inline bool SameBits(float a, float b) {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

class EulerTurn {
 public:
  explicit EulerTurn(Quat base = kIdentityRotation) : base_(base) {}

  // base * QuatFromEuler(degrees).
  [[nodiscard]] Quat Of(Vec3 degrees) {
    if (known_ && Same(degrees, degrees_)) return rotation_;
    static const Vec3 kAxes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    for (int a = 0; a < 3; ++a) {
      if (!known_ || !SameBits(degrees[a], degrees_[a]))
        axisTurn_[a] = glm::angleAxis(glm::radians(degrees[a]), kAxes[a]);
    }
    known_ = true;
    degrees_ = degrees;
    rotation_ = base_ * glm::normalize(axisTurn_[1] * axisTurn_[0] * axisTurn_[2]);
    return rotation_;
  }

 private:
  static bool Same(Vec3 a, Vec3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

  Quat base_;
  bool known_ = false;
  Vec3 degrees_{0.0f};
  Quat axisTurn_[3] = {kIdentityRotation, kIdentityRotation, kIdentityRotation};
  Quat rotation_ = kIdentityRotation;
};

}  // namespace engine::detail
