#pragma once
// Which meshes can show at all: a mesh whose bounding sphere lies wholly outside one of
// the view's six planes is not drawn (scenery behind the camera, the far end of a
// level). Pure math on the view-projection matrix, tested without a graphics context.
#include <array>

#include "engine/base/MathUtil.h"
#include "engine/visual/PrimitiveMesh.h"

namespace render {

class ViewVolume {
 public:
  explicit ViewVolume(const engine::Mat4& viewProjection);
  // Whether a sphere may be seen (true also when it only touches the view).
  [[nodiscard]] bool MaySee(engine::Vec3 centre, float radius) const;

 private:
  std::array<engine::Vec4, 6> planes_{};  // inside: dot(plane.xyz, p) + plane.w >= 0
};

// The radius about the placement's origin that holds the whole unit shape.
float BoundingRadius(engine::PrimitiveShape shape, const engine::Mat4& model);

}  // namespace render
