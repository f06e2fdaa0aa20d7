#pragma once
// UI model: a text label. Data only; the front-end draws it.
//
// A text wider or taller than its rectangle shrinks to fit, down to `minFontSize`
// (0: never below half its size). The outline (a share of the font size, up to
// about 0.11) and the drop shadow (an offset in reference pixels) keep it readable
// on any background; a shadow of alpha 0 draws none.
#include <string>
#include <string_view>

#include "engine/base/Color.h"
#include "engine/base/MathUtil.h"
#include "engine/scene/Object.h"

namespace engine::ui {

class Text : public Component {
 public:
  std::string text;
  Color color = Color::White();
  float fontSize = 36;
  float minFontSize = 0;
  Color outlineColor{0, 0, 0, 0.35f};
  float outlineWidth = 0.065f;
  Color shadowColor{0, 0, 0, 0};
  Vec2 shadowOffset{0.0f, -4.0f};

  [[nodiscard]] std::string_view TypeName() const override { return "Text"; }
};

}  // namespace engine::ui
