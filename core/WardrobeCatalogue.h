#pragma once
// The wardrobe's catalogue: every item the player can wear, by slot, with the element
// of the runner's clothing it shows, its name, its price in gold and whether it is
// owned from the start. A data asset ("Assets/Wardrobe").
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/CharacterCustomization.h"
#include "engine/base/Trace.h"

namespace Larkspan {

struct WardrobeItem {
  std::string id;
  engine::ClothingSlot slot = engine::ClothingSlot::Hat;
  // The element of the slot's list on the runner; -1 wears nothing in the slot.
  std::int32_t element = -1;
  std::string name;
  std::int32_t price = 0;  // gold
  bool owned = false;      // owned from the start
};

void from_json(const engine::Json& value, WardrobeItem& item);

class WardrobeCatalogue {
 public:
  std::vector<WardrobeItem> items;
  // What a new wardrobe wears, one item per slot at most; a slot without one wears
  // the free item listed first for it.
  std::vector<std::string> worn;

  [[nodiscard]] const WardrobeItem* Find(std::string_view id) const;
  // The items of one slot, in catalogue order.
  [[nodiscard]] std::vector<const WardrobeItem*> ItemsOf(engine::ClothingSlot slot) const;
  // The item a new wardrobe wears in each slot (null when the slot has no free item).
  [[nodiscard]] std::array<const WardrobeItem*, engine::CharacterCustomization::kSlotCount> DefaultWorn() const;
};

// "hat", "shirt", "pants", "shoes", "accessory".
std::string_view SlotName(engine::ClothingSlot slot);

// What is wrong with a catalogue, one line each: ids that are empty or repeated,
// elements the runner's slot does not have (`elementCounts`: the length of each
// slot's list), negative prices, a slot without a free item owned from the start,
// worn items that are unknown, not owned from the start or two in one slot.
std::vector<std::string> CheckCatalogue(
    const WardrobeCatalogue& catalogue,
    const std::array<std::size_t, engine::CharacterCustomization::kSlotCount>& elementCounts);

}  // namespace Larkspan
