#pragma once
// The player's wardrobe: the items owned and the one worn in each slot, kept in
// "wardrobe.json" in the data folder; the gold that buys them is the settings store's
// "Gold", the total the end screen collects into.
//
// A purchase changes two files, so it is done in three writes that a kill between
// any two leaves readable: the wardrobe first records the item as owned together with
// the purchase (its price and the gold before it, not yet paid); then the gold is
// taken; then the purchase is marked paid. Loading settles a purchase left unpaid: if
// the gold still stands where it stood before the purchase, the price is taken now,
// otherwise it was taken already. Either way the item and its price go together.
//
// The file is written as the save is: whole, replaced in one step, failures logged
// and reported. An unknown item id in it is dropped with a warning; a file that does
// not read is moved aside ("wardrobe.json.corrupt-<unix time>") and the player starts
// with the free items.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/WardrobeCatalogue.h"

namespace engine {
class KeyValueStore;
}

namespace Larkspan {

struct WardrobePurchase {
  std::string item;
  std::int32_t price = 0;
  std::int32_t goldBefore = 0;
  bool paid = false;
  bool operator==(const WardrobePurchase&) const = default;
};

enum class BuyResult {
  Bought,
  AlreadyOwned,
  Unaffordable,  // less gold than the price: nothing changes
  Unknown,       // no such item in the catalogue
  NotSaved,      // a write failed: nothing changes
};
std::string_view ToString(BuyResult result);

class Wardrobe {
 public:
  static constexpr std::string_view kFileName = "wardrobe.json";
  static constexpr std::string_view kGoldKey = "Gold";

  // Reads the wardrobe of `folder` and settles a purchase left unpaid. No file: the
  // free items, the catalogue's worn ones, and nothing written until a change.
  Wardrobe(WardrobeCatalogue catalogue, std::filesystem::path folder, engine::KeyValueStore& store);

  // The run's wardrobe, made from the first catalogue handed in (later ones are
  // ignored), on the engine context's data folder and settings store.
  static Wardrobe& OfRun(const WardrobeCatalogue& catalogue);
  // The run's wardrobe once made; null before.
  static Wardrobe* Current();

  [[nodiscard]] const WardrobeCatalogue& catalogue() const { return catalogue_; }
  [[nodiscard]] bool Owns(std::string_view id) const;
  // The item worn in `slot`; null when the catalogue has none for it.
  [[nodiscard]] const WardrobeItem* Worn(engine::ClothingSlot slot) const;
  [[nodiscard]] std::int32_t Gold() const;
  [[nodiscard]] const std::vector<WardrobePurchase>& purchases() const { return purchases_; }
  [[nodiscard]] std::filesystem::path filePath() const { return folder_ / kFileName; }

  // Takes the price from the gold and owns the item, both or neither.
  BuyResult Buy(std::string_view id);
  // Wears an owned item in its slot and saves; false (nothing changes) for an item
  // that is not owned.
  bool Wear(std::string_view id);

  // Sets every slot of `clothes` to the worn item's element.
  void Dress(engine::CharacterCustomization& clothes) const;

 private:
  void Load();
  void Settle();
  [[nodiscard]] std::string Text() const;
  bool Save();
  // Writes the gold and reads it back from the file: whether it is there.
  bool StoreGold(std::int32_t total);

  WardrobeCatalogue catalogue_;
  std::filesystem::path folder_;
  engine::KeyValueStore& store_;
  std::set<std::string, std::less<>> owned_;
  std::array<std::string, engine::CharacterCustomization::kSlotCount> worn_;
  std::vector<WardrobePurchase> purchases_;
  bool keepOriginalBeforeSave_ = false;  // the file held what the reader left out
};

}  // namespace Larkspan
