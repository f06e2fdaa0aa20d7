/*
 * Turns catalogue content into wardrobe items, answers lookups on them and works out what a new
 * wardrobe wears. Malformed content stops in from_json with a FieldError, while CheckCatalogue
 * takes items that parsed and gathers content mistakes as text. The lookups return pointers into
 * `items`, so they hold only while that vector is left unchanged.
 */
#include "core/WardrobeCatalogue.h"

#include <algorithm>
#include <limits>
#include <set>

#include "engine/reflect/ContentError.h"
#include "engine/reflect/TypeRegistry.h"

namespace Larkspan {

namespace {

const bool kRegistered =
    engine::RegisterAsset<WardrobeCatalogue>("WardrobeCatalogue", engine::Field("items", &WardrobeCatalogue::items),
                                             engine::Field("worn", &WardrobeCatalogue::worn));

// Indexed by ClothingSlot's value in both directions, so the order must match the enum. The error
// text in from_json repeats these names by hand.
constexpr std::string_view kSlotNames[] = {"hat", "shirt", "pants", "shoes", "accessory"};

// A missing field gives the fallback, but one present with another type throws. Reading 64 bits
// first lets 3000000000 be refused as out of range instead of being narrowed.
std::int32_t Int32Field(const engine::Json& value, const char* name, std::int32_t fallback) {
  if (!value.contains(name)) return fallback;
  const engine::Json& field = value.at(name);
  if (!field.is_number_integer()) throw engine::FieldError("field \"" + std::string(name) + "\": expected an integer");
  const auto v = field.get<std::int64_t>();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    throw engine::FieldError("field \"" + std::string(name) + "\": out of range");
  }
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::string_view SlotName(engine::ClothingSlot slot) {
  const auto index = static_cast<std::size_t>(slot);
  return index < std::size(kSlotNames) ? kSlotNames[index] : "unknown";
}

// Unknown fields are refused, so a misspelt key can't quietly become a default. Missing ones get
// defaults, and an empty id or name is left for CheckCatalogue to report.
void from_json(const engine::Json& value, WardrobeItem& item) {
  if (!value.is_object()) throw engine::FieldError("expected a WardrobeItem object");
  static constexpr std::string_view kNames[] = {"id", "slot", "element", "name", "price", "owned"};
  for (const auto& [name, unused] : value.items()) {
    (void)unused;
    if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) {
      throw engine::FieldError("WardrobeItem: unknown field \"" + name + "\"");
    }
  }
  for (const char* name : {"id", "slot", "name"}) {
    if (value.contains(name) && !value.at(name).is_string()) {
      throw engine::FieldError("field \"" + std::string(name) + "\": expected a string");
    }
  }
  item.id = value.value("id", std::string());
  item.name = value.value("name", std::string());
  const std::string slot = value.value("slot", std::string("hat"));
  const auto* found = std::find(std::begin(kSlotNames), std::end(kSlotNames), slot);
  if (found == std::end(kSlotNames)) {
    throw engine::FieldError("field \"slot\": \"" + slot +
                             "\" is not a clothing slot (hat, shirt, pants, shoes, accessory)");
  }
  // The position in the table is the slot's value: "pants" is found at 2 and becomes slot 2.
  item.slot = static_cast<engine::ClothingSlot>(found - std::begin(kSlotNames));
  item.element = Int32Field(value, "element", -1);
  item.price = Int32Field(value, "price", 0);
  if (value.contains("owned") && !value.at("owned").is_boolean()) {
    throw engine::FieldError("field \"owned\": expected true or false");
  }
  item.owned = value.value("owned", false);
}

const WardrobeItem* WardrobeCatalogue::Find(std::string_view id) const {
  for (const WardrobeItem& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

std::vector<const WardrobeItem*> WardrobeCatalogue::ItemsOf(engine::ClothingSlot slot) const {
  std::vector<const WardrobeItem*> found;
  for (const WardrobeItem& item : items) {
    if (item.slot == slot) found.push_back(&item);
  }
  return found;
}

// The outfit is filled in two passes: listed worn items first, then free ones for the slots still
// null. Both take only owned items, and the first to claim a slot keeps it.
std::array<const WardrobeItem*, engine::CharacterCustomization::kSlotCount> WardrobeCatalogue::DefaultWorn() const {
  std::array<const WardrobeItem*, engine::CharacterCustomization::kSlotCount> worn{};
  // `this->` is needed because the local array hides the member of the same name. An unknown or
  // unowned id is passed over, but a listed item may have a price.
  for (const std::string& id : this->worn) {
    const WardrobeItem* item = Find(id);
    if (item && item->owned && !worn[static_cast<std::size_t>(item->slot)])
      worn[static_cast<std::size_t>(item->slot)] = item;
  }
  for (const WardrobeItem& item : items) {
    auto& slot = worn[static_cast<std::size_t>(item.slot)];
    if (!slot && item.owned && item.price == 0) slot = &item;
  }
  return worn;
}

std::vector<std::string> CheckCatalogue(
    const WardrobeCatalogue& catalogue,
    const std::array<std::size_t, engine::CharacterCustomization::kSlotCount>& elementCounts) {
  std::vector<std::string> problems;
  std::set<std::string, std::less<>> ids;
  std::array<bool, engine::CharacterCustomization::kSlotCount> freeItem{};
  for (std::size_t i = 0; i < catalogue.items.size(); ++i) {
    const WardrobeItem& item = catalogue.items[i];
    const std::string where = "item " + std::to_string(i) + (item.id.empty() ? "" : " \"" + item.id + "\"");
    // Empty ids never enter the set, so two of them are reported as missing, not as repeated.
    if (item.id.empty()) problems.push_back(where + " has no id");
    else if (!ids.insert(item.id).second) problems.push_back(where + ": the id is used twice");
    const auto slot = static_cast<std::size_t>(item.slot);
    // -1 passes as wearing nothing. With three elements 0 to 2 pass, while 3 and -2 are reported;
    // the sign is tested before the cast because a negative number would turn into a huge one.
    if (item.element < -1 || (item.element >= 0 && static_cast<std::size_t>(item.element) >= elementCounts[slot])) {
      problems.push_back(where + ": the runner's " + std::string(SlotName(item.slot)) + " slot has no element " +
                         std::to_string(item.element) + " (it has " + std::to_string(elementCounts[slot]) + ")");
    }
    if (item.price < 0) problems.push_back(where + ": the price " + std::to_string(item.price) + " is below 0");
    if (item.name.empty()) problems.push_back(where + " has no name");
    if (item.owned && item.price == 0) freeItem[slot] = true;
  }
  // Without such an item DefaultWorn could leave the slot null.
  for (std::size_t slot = 0; slot < freeItem.size(); ++slot) {
    if (!freeItem[slot]) {
      problems.push_back("the " + std::string(SlotName(static_cast<engine::ClothingSlot>(slot))) +
                         " slot has no free item owned from the start");
    }
  }
  std::array<bool, engine::CharacterCustomization::kSlotCount> wornSlot{};
  for (const std::string& id : catalogue.worn) {
    const WardrobeItem* item = catalogue.Find(id);
    if (!item) {
      problems.push_back("worn item \"" + id + "\" is not in the catalogue");
      continue;
    }
    if (!item->owned) problems.push_back("worn item \"" + id + "\" is not owned from the start");
    bool& seen = wornSlot[static_cast<std::size_t>(item->slot)];
    // The slot is marked even when the item isn't owned, so a second item there is still reported;
    // one id can yield two problems.
    if (seen)
      problems.push_back("worn item \"" + id + "\": the " + std::string(SlotName(item->slot)) + " slot is worn twice");
    seen = true;
  }
  return problems;
}

}  // namespace Larkspan
