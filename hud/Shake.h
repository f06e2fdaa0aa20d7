#pragma once
// Shakes its object's rotation for 2 s whenever it is enabled.
#include <string_view>

#include "engine/scene/Behaviour.h"

class Shake : public engine::Behaviour {
 public:
  [[nodiscard]] std::string_view TypeName() const override { return "Shake"; }

 protected:
  void OnEnabled() override;
};
