#pragma once
// A placeholder the content attaches to collectables; it does nothing, so it has no
// frame hooks (the frame's update pass leaves it out).
#include <string_view>

#include "engine/scene/Behaviour.h"

class DecideCollactable : public engine::Behaviour {
 public:
  [[nodiscard]] std::string_view TypeName() const override { return "DecideCollactable"; }
};
