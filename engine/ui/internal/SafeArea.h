#pragma once
// UI model: a rectangle the canvas keeps inside the screen's safe area (clear of
// notches, rounded corners and the home indicator). Put it on a full-stretch
// rectangle (anchors 0,0 to 1,1); its children anchor to the safe part of the screen
// and move with it when the insets change. Backgrounds stay outside it and bleed to
// every edge.
#include <string_view>

#include "engine/scene/Object.h"

namespace engine::ui {

class SafeArea : public Component {
 public:
  [[nodiscard]] std::string_view TypeName() const override { return "SafeArea"; }
};

}  // namespace engine::ui
