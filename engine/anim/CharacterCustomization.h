#pragma once
// The character's clothing: per slot a list of element objects, of which the one
// worn is shown and the others hidden. Index -1 wears nothing in that slot.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine {

enum class ClothingSlot : std::int32_t { Hat = 0, Shirt = 1, Pants = 2, Shoes = 3, Accessory = 4 };

class CharacterCustomization : public Component {
 public:
  static constexpr std::size_t kSlotCount = 5;

  std::vector<Ref<Object>> hats, shirts, pants, shoes, accessories;

  // Wears element `index` of the slot; an index outside the slot's list wears nothing.
  void SetElement(ClothingSlot slot, std::int32_t index);
  // The index last set for the slot, -1 before any.
  [[nodiscard]] std::int32_t Element(ClothingSlot slot) const;

  [[nodiscard]] std::string_view TypeName() const override { return "CharacterCustomization"; }

 private:
  [[nodiscard]] std::vector<Ref<Object>>& ElementsOf(ClothingSlot slot);
  std::array<std::int32_t, kSlotCount> worn_{-1, -1, -1, -1, -1};
};

}  // namespace engine
