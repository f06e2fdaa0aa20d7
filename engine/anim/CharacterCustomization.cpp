/*
 * Shows one clothing element per slot by switching the slot's objects on or off, and remembers the
 * chosen index.
 */
#include "engine/anim/CharacterCustomization.h"

namespace engine {

std::vector<Ref<Object>>& CharacterCustomization::ElementsOf(ClothingSlot slot) {
  switch (slot) {
    case ClothingSlot::Hat: return hats;
    case ClothingSlot::Shirt: return shirts;
    case ClothingSlot::Pants: return pants;
    case ClothingSlot::Shoes: return shoes;
    case ClothingSlot::Accessory: break;
  }
  return accessories;
}

void CharacterCustomization::SetElement(ClothingSlot slot, std::int32_t index) {
  const auto slotIndex = static_cast<std::size_t>(slot);
  // A negative slot becomes a huge unsigned number, so this one test rejects both ends.
  if (slotIndex >= kSlotCount) return;
  std::vector<Ref<Object>>& elements = ElementsOf(slot);
  const bool inRange = index >= 0 && static_cast<std::size_t>(index) < elements.size();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // Empty references are skipped. An index out of range makes the condition false for all, which
    // hides the whole slot.
    if (Object* element = elements[i].get()) element->SetActive(inRange && i == static_cast<std::size_t>(index));
  }
  worn_[slotIndex] = inRange ? index : -1;
}

std::int32_t CharacterCustomization::Element(ClothingSlot slot) const {
  const auto slotIndex = static_cast<std::size_t>(slot);
  return slotIndex < kSlotCount ? worn_[slotIndex] : -1;
}

}  // namespace engine
