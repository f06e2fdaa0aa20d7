#include "render/ViewCulling.h"

#include <cmath>

namespace render {

using engine::Vec3;
using engine::Vec4;

ViewVolume::ViewVolume(const engine::Mat4& m) {
  // The rows of the matrix combine into the planes (left, right, bottom, top, near, far).
  const Vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const Vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const Vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const Vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
  planes_ = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
  for (Vec4& p : planes_) {
    const float length = glm::length(Vec3(p));
    if (length > 0) p /= length;
  }
}

bool ViewVolume::MaySee(Vec3 centre, float radius) const {
  for (const Vec4& p : planes_) {
    if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
  }
  return true;
}

float BoundingRadius(engine::PrimitiveShape shape, const engine::Mat4& model) {
  // Half extents of the unit shapes: box and sphere 0.5, cylinder and capsule 1 along y,
  // plane 5 across and flat.
  Vec3 half(0.5f);
  if (shape == engine::PrimitiveShape::Cylinder || shape == engine::PrimitiveShape::Capsule) half.y = 1.0f;
  if (shape == engine::PrimitiveShape::Plane) half = Vec3(5.0f, 0.0f, 5.0f);
  const Vec3 reach =
      glm::abs(Vec3(model[0])) * half.x + glm::abs(Vec3(model[1])) * half.y + glm::abs(Vec3(model[2])) * half.z;
  return glm::length(reach);
}

}  // namespace render
