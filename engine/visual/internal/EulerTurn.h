#pragma once
// A base rotation turned by Euler angles, worked out again only where the angles
// change: the same bits as base * QuatFromEuler(degrees), with the turn about each axis
// kept while that angle holds (a walking leg swings about x alone) and the whole
// rotation kept while all three do. Angles are compared bit for bit, so +0 and -0
// count as different.
#include "engine/base/MathUtil.h"

namespace engine::detail {

class EulerTurn {
 public:
  explicit EulerTurn(Quat base = kIdentityRotation) : base_(base) {}

  // base * QuatFromEuler(degrees).
  [[nodiscard]] Quat Of(Vec3 degrees) {
    if (known_ && SameBits(degrees, degrees_)) return rotation_;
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
  Quat base_;
  bool known_ = false;
  Vec3 degrees_{0.0f};
  Quat axisTurn_[3] = {kIdentityRotation, kIdentityRotation, kIdentityRotation};
  Quat rotation_ = kIdentityRotation;
};

}  // namespace engine::detail
