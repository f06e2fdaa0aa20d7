#pragma once
// UI model: an image showing a picture, tinted by `color`, filled by `fillAmount`
// (0 to 1) in the way `fillMethod` says: a simple image is always whole; horizontal
// and vertical fills grow from `fillOrigin` (0 left or bottom, 1 right or top);
// a radial fill sweeps from `fillOrigin` (0 bottom, 1 right, 2 top, 3 left),
// clockwise or not. Data only; the front-end draws it.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/base/Color.h"
#include "engine/scene/Object.h"
#include "engine/tween/ColorTarget.h"
#include "engine/ui/Picture.h"

namespace engine::ui {

enum class FillMethod : std::int32_t { Simple = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };

class Image : public Component, public ColorTarget {
 public:
  Picture sprite;
  Color color = Color::White();
  FillMethod fillMethod = FillMethod::Simple;
  std::int32_t fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1;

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
