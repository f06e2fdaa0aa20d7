#pragma once
// The real camera: the view the player sees. Its object's placement is the eye (local
// z forward, y up); the virtual camera system moves it. Projects world points to
// screen pixels (origin bottom left, y up) for UI placed over the world.
#include <string_view>

#include "engine/base/MathUtil.h"
#include "engine/device/Screen.h"
#include "engine/scene/Object.h"

namespace engine {

class Camera : public Component {
 public:
  static constexpr std::string_view kMainCameraTag = "MainCamera";

  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  // Above 0: an orthographic view this many world units from its centre to its top
  // edge, without fog (a map from above). Set in code only.
  float orthographicSize = 0;

  // The camera tagged "MainCamera" that is shown, else the first shown camera; null
  // when there is none.
  static Camera* Main();

  // x and y in screen pixels, z the distance in front of the camera (negative behind).
  [[nodiscard]] Vec3 WorldToScreenPoint(Vec3 world) const;
  [[nodiscard]] Vec3 WorldToScreenPoint(Vec3 world, const Screen& screen) const;

  [[nodiscard]] std::string_view TypeName() const override { return "Camera"; }
};

}  // namespace engine
