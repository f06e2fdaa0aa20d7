/*
 * Picks the camera the player sees through and projects world points onto its screen. A point is
 * turned into the eye's frame, scaled to -1..1 across the view, then stretched to pixels.
 */
#include "engine/camera/Camera.h"

#include <cmath>

#include "engine/run/RunContext.h"
#include "engine/scene/World.h"

namespace engine {

Camera* Camera::Main() {
  Camera* first = nullptr;
  for (Camera* camera : CurrentContext().world().FindAll<Camera>()) {
    if (camera->object().CompareTag(kMainCameraTag)) return camera;
    if (!first) first = camera;
  }
  return first;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  return WorldToScreenPoint(world, object().world().context().screen());
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, const Screen& screen) const {
  const Transform& eye = transform();
  const Vec3 local = glm::inverse(eye.rotation()) * (world - eye.position());
  if (orthographicSize > 0) {
    // With size 5 and aspect 2, a point 10 units to the right gives ndcX 1, the right edge.
    const float ndcX = local.x / (orthographicSize * screen.aspect());
    const float ndcY = local.y / orthographicSize;
    return {(ndcX * 0.5f + 0.5f) * static_cast<float>(screen.width),
            (ndcY * 0.5f + 0.5f) * static_cast<float>(screen.height), local.z};
  }
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
  // A point on the eye plane has no screen position; keep it finite.
  const float depth = std::abs(local.z) < 1e-6f ? 1e-6f : local.z;
  // Behind the camera the negative depth mirrors x and y; the sign of the returned z tells such
  // points apart. At 90 degrees, y 5 at depth 10 gives ndcY 0.5.
  const float ndcX = local.x / (depth * halfHeight * screen.aspect());
  const float ndcY = local.y / (depth * halfHeight);
  return {(ndcX * 0.5f + 0.5f) * static_cast<float>(screen.width),
          (ndcY * 0.5f + 0.5f) * static_cast<float>(screen.height), local.z};
}

}  // namespace engine
