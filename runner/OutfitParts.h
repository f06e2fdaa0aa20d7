#pragma once
// Shows its parts while its own object is shown, and hides them when it is hidden: a
// clothing element whose pieces ride on different limbs (a trouser leg and a shoe on
// each leg) is one object of the character's clothing list, with its pieces as parts.
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class OutfitParts : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::Object>> parts;

  [[nodiscard]] std::string_view TypeName() const override { return "OutfitParts"; }

 protected:
  void OnEnabled() override { Show(true); }
  void OnDisabled() override { Show(false); }

 private:
  void Show(bool shown);
};
