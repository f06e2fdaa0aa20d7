#pragma once
// A placeholder the content attaches to collectables; it does nothing.
#include <string_view>

#include "engine/scene/Behaviour.h"

class DecideCollactable : public engine::Behaviour {
 public:
  [[nodiscard]] std::string_view TypeName() const override { return "DecideCollactable"; }

 protected:
  void OnFirstFrame() override {}
  void OnUpdate() override {}
};
