#pragma once
// UI model: a text label. Data only; the front-end draws it.
#include <string>
#include <string_view>

#include "engine/base/Color.h"
#include "engine/scene/Object.h"

namespace engine::ui {

class Text : public Component {
 public:
  std::string text;
  Color color = Color::White();
  float fontSize = 36;

  [[nodiscard]] std::string_view TypeName() const override { return "Text"; }
};

}  // namespace engine::ui
