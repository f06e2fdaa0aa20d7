#pragma once
// UI model: a slider (a progress bar) whose value runs from 0 to 1. Data only; the
// front-end draws it.
#include <algorithm>
#include <string_view>

#include "engine/scene/Object.h"

namespace engine::ui {

class Slider : public Component {
 public:
  float value = 0;  // 0 to 1

  // Stores the value clamped to 0..1.
  void SetValue(float v) { value = std::clamp(v, 0.0f, 1.0f); }
  [[nodiscard]] std::string_view TypeName() const override { return "Slider"; }
};

}  // namespace engine::ui
