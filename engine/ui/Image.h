#pragma once
// UI model: an image showing a picture, tinted by `color`, filled by `fillAmount`
// (0 to 1) in the way `fillMethod` says: a simple image is always whole; horizontal
// and vertical fills grow from `fillOrigin` (0 left or bottom, 1 right or top);
// a radial fill sweeps from `fillOrigin` (0 bottom, 1 right, 2 top, 3 left),
// clockwise or not. Data only; the front-end draws it.
//
// Instead of a picture an image may be a shape the renderer draws itself, crisp at
// any size: a rounded rectangle (`cornerRadius` in reference pixels, larger than
// half the short side makes a pill), an ellipse, or a five-pointed star, each with an
// outline and a soft drop shadow. A horizontal or vertical fill of a shape cuts the
// shape; `fillMinimum` keeps a fill that is not empty at least that share wide.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/base/Color.h"
#include "engine/base/MathUtil.h"
#include "engine/scene/Object.h"
#include "engine/tween/ColorTarget.h"
#include "engine/ui/Picture.h"

namespace engine::ui {

enum class FillMethod : std::int32_t { Simple = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };
enum class ImageShape : std::int32_t { Picture = 0, RoundedRect = 1, Ellipse = 2, Star = 3 };

class Image : public Component, public ColorTarget {
 public:
  Picture sprite;
  Color color = Color::White();
  FillMethod fillMethod = FillMethod::Simple;
  std::int32_t fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1;
  float fillMinimum = 0;
  ImageShape shape = ImageShape::Picture;
  float cornerRadius = 0;
  float outlineWidth = 0;
  Color outlineColor{0, 0, 0, 0};
  Color shadowColor{0, 0, 0, 0};
  Vec2 shadowOffset{0.0f, -8.0f};
  float shadowSoftness = 8;

  // Stores the amount clamped to 0..1.
  void SetFillAmount(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }
  // The share of the picture shown: fillAmount for the filled methods, 1 for a simple image.
  [[nodiscard]] float VisibleShare() const {
    return fillMethod == FillMethod::Simple ? 1.0f : std::clamp(fillAmount, 0.0f, 1.0f);
  }

  [[nodiscard]] Color TweenColor() const override { return color; }
  void SetTweenColor(Color c) override { color = c; }
  [[nodiscard]] std::string_view TypeName() const override { return "Image"; }
};

}  // namespace engine::ui
