#pragma once
// The last turn a rotation tween worked out: AngleAxis(radians, axis) * start. The
// pickups of a level spin in step, so the next spin usually asks for the same bits
// and gets them without the sine, cosine and product. Kept results stand only for
// inputs with the same bits, so the memo never needs dropping.
#include "engine/base/MathUtil.h"

namespace engine::detail {

class TurnMemo {
 public:
  [[nodiscard]] Quat Of(float radians, Vec3 axis, Quat start) {
    if (!turned_ || !SameBits(radians, radians_) || !SameBits(axis, axis_)) {
      turn_ = glm::angleAxis(radians, axis);
      radians_ = radians;
      axis_ = axis;
      turned_ = true;
      rotated_ = false;
    }
    if (!rotated_ || !SameBits(start, start_)) {
      rotation_ = turn_ * start;
      start_ = start;
      rotated_ = true;
    }
    return rotation_;
  }

 private:
  bool turned_ = false;
  bool rotated_ = false;
  float radians_ = 0;
  Vec3 axis_{0.0f};
  Quat turn_ = kIdentityRotation;
  Quat start_ = kIdentityRotation;
  Quat rotation_ = kIdentityRotation;
};

}  // namespace engine::detail
