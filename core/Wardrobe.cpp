/*
 * Keeps ownership, worn items and purchases in memory and mirrors them to a file, with the gold
 * held in a separate store. The constructor lays down the catalogue's defaults, Load adds what the
 * file holds, and Settle then finishes unpaid purchases, so it must come after Load. Buy and Wear
 * change memory first and then call Save, which writes the whole state as made by Text. Ids read
 * from the file are kept only when the catalogue knows them.
 */
#include "core/Wardrobe.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/device/KeyValueStore.h"
#include "engine/device/Storage.h"
#include "engine/run/RunState.h"

namespace Larkspan {

namespace {

using Json = nlohmann::ordered_json;

struct RunWardrobe {
  std::unique_ptr<Wardrobe> wardrobe;
};
const engine::RunStateSlot<RunWardrobe> kRunWardrobe;

std::optional<std::int32_t> Int32Of(const Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  const auto v = value.get<std::int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

void Trace(std::string_view action, Json fields) {
  // Without a current engine context there is no trace to write to, so the event is dropped.
  if (!engine::HasCurrentContext()) return;
  fields["action"] = action;
  engine::CurrentTrace().Emit("wardrobe", fields);
}

}  // namespace

std::string_view ToString(BuyResult result) {
  switch (result) {
    case BuyResult::Bought: return "bought";
    case BuyResult::AlreadyOwned: return "owned";
    case BuyResult::Unaffordable: return "unaffordable";
    case BuyResult::Unknown: return "unknown";
    case BuyResult::NotSaved: return "not saved";
  }
  return "unknown";
}

Wardrobe::Wardrobe(WardrobeCatalogue catalogue, std::filesystem::path folder, engine::KeyValueStore& store)
    : catalogue_(std::move(catalogue)), folder_(std::move(folder)), store_(store) {
  // The member is used because the parameter has already been moved from.
  for (const WardrobeItem& item : catalogue_.items) {
    if (item.owned) owned_.insert(item.id);
  }
  const auto worn = catalogue_.DefaultWorn();
  // Ids are kept, not pointers; an empty id marks a slot with no default, which Text leaves out.
  for (std::size_t slot = 0; slot < worn.size(); ++slot) worn_[slot] = worn[slot] ? worn[slot]->id : std::string();
  Load();
  Settle();
}

Wardrobe& Wardrobe::OfRun(const WardrobeCatalogue& catalogue) {
  auto& run = kRunWardrobe.Get();
  // The first call also loads the file and settles purchases, so it can write to disk.
  if (!run.wardrobe) {
    engine::Engine& engine = engine::Engine::Current();
    run.wardrobe = std::make_unique<Wardrobe>(catalogue, engine.dataFolder(), engine.keyValueStore());
  }
  return *run.wardrobe;
}

Wardrobe* Wardrobe::Current() { return kRunWardrobe.Get().wardrobe.get(); }

bool Wardrobe::Owns(std::string_view id) const { return owned_.find(id) != owned_.end(); }

const WardrobeItem* Wardrobe::Worn(engine::ClothingSlot slot) const {
  const auto index = static_cast<std::size_t>(slot);
  // The bound guards against a slot value outside the array, such as one cast from a number.
  return index < worn_.size() ? catalogue_.Find(worn_[index]) : nullptr;
}

std::int32_t Wardrobe::Gold() const { return store_.GetInt(kGoldKey, 0); }

void Wardrobe::Load() {
  const std::filesystem::path path = filePath();
  const engine::FileRead file = engine::ReadExistingFile(path);
  // Load runs on top of the defaults set by the constructor, so returning early leaves the free
  // items and default clothes.
  if (file.status == engine::FileRead::Status::Missing) return;
  // Starts as the reader's own error, which stands when the file could not be read; the branches
  // below replace it for a file that was read or is no regular file.
  std::string fault = file.error;
  Json json;
  if (file.status == engine::FileRead::Status::Text) {
    json = Json::parse(file.text, nullptr, false);
    if (json.is_discarded()) fault = "not valid JSON";
    else if (!json.is_object()) fault = "the top level is not an object";
    else fault.clear();
  } else if (file.status == engine::FileRead::Status::NotAFile) {
    fault = "not a regular file";
  }
  if (!fault.empty()) {
    // Kept for a look, never overwritten; the player starts with the free items.
    const std::filesystem::path moved = engine::MoveAside(path);
    if (moved.empty()) {
      engine::LogError("Unreadable wardrobe " + path.string() + " (" + fault + "); it could not be moved aside");
      // The bad file is still at the path, so the first Save has to copy it aside before replacing
      // it.
      keepOriginalBeforeSave_ = true;
    } else {
      engine::LogError("Unreadable wardrobe " + path.string() + " (" + fault + "); moved to " + moved.string());
    }
    return;
  }

  // Leaving something out also sets the flag, because the next Save writes only what was
  // understood and would otherwise lose the rest.
  const auto dropped = [&](const std::string& member, const std::string& why) {
    engine::LogWarning("Wardrobe " + path.string() + ": " + member + " " + why + "; it is left out");
    keepOriginalBeforeSave_ = true;
  };
  // A known item's id, or empty after a warning.
  const auto itemOf = [&](const Json& value, const std::string& member) -> const WardrobeItem* {
    if (!value.is_string()) {
      dropped(member, "is not an item id");
      return nullptr;
    }
    const WardrobeItem* item = catalogue_.Find(value.get<std::string>());
    if (!item) dropped(member, "names the unknown item \"" + value.get<std::string>() + "\"");
    return item;
  };
  const auto arrayOf = [&](const char* name) -> const Json* {
    auto it = json.find(name);
    if (it == json.end()) return nullptr;
    if (!it->is_array()) {
      dropped(std::string("\"") + name + "\"", "is not an array");
      return nullptr;
    }
    return &*it;
  };

  // The order of the three lists matters: worn items are accepted only if owned, and both owned
  // and purchases add to the owned set.
  if (const Json* owned = arrayOf("owned")) {
    for (std::size_t i = 0; i < owned->size(); ++i) {
      if (const WardrobeItem* item = itemOf((*owned)[i], "owned[" + std::to_string(i) + "]")) owned_.insert(item->id);
    }
  }
  if (const Json* purchases = arrayOf("purchases")) {
    for (std::size_t i = 0; i < purchases->size(); ++i) {
      const Json& entry = (*purchases)[i];
      const std::string member = "purchases[" + std::to_string(i) + "]";
      if (!entry.is_object() || !entry.contains("item")) {
        dropped(member, "is not a purchase");
        continue;
      }
      const WardrobeItem* item = itemOf(entry["item"], member + ".item");
      const auto price = entry.contains("price") ? Int32Of(entry["price"]) : std::nullopt;
      const auto before = entry.contains("goldBefore") ? Int32Of(entry["goldBefore"]) : std::nullopt;
      const auto paid = entry.find("paid");
      // The lookup has already warned about this entry, so it is skipped without a second warning.
      if (!item) continue;
      if (!price || !before || paid == entry.end() || !paid->is_boolean()) {
        dropped(member, "lacks its price, gold before or paid mark");
        continue;
      }
      purchases_.push_back({item->id, *price, *before, paid->get<bool>()});
      // The item is recorded as owned in the same write as its purchase.
      owned_.insert(item->id);
    }
  }
  if (const Json* worn = arrayOf("worn")) {
    for (std::size_t i = 0; i < worn->size(); ++i) {
      const WardrobeItem* item = itemOf((*worn)[i], "worn[" + std::to_string(i) + "]");
      if (!item) continue;
      if (!Owns(item->id)) {
        dropped("worn[" + std::to_string(i) + "]", "names \"" + item->id + "\", which is not owned");
        continue;
      }
      // The item's own slot decides where it goes, not its place in the array, because Text leaves
      // out empty slots. Of two entries for one slot the later wins.
      worn_[static_cast<std::size_t>(item->slot)] = item->id;
    }
  }
}

// With 100 gold before and a price of 30, a balance of 100 means the gold is still to be taken and
// 70 is stored; a balance of 70 only needs the mark. A price of 0 leaves the balance equal either
// way, so no gold is written.
void Wardrobe::Settle() {
  bool changed = false;
  for (WardrobePurchase& purchase : purchases_) {
    if (purchase.paid) continue;
    // The gold still where it stood before: the kill came before the gold was taken.
    if (Gold() == purchase.goldBefore && purchase.price != 0) {
      if (!StoreGold(purchase.goldBefore - purchase.price)) return;  // settled at the next start
      Trace("settle", {{"item", purchase.item}, {"price", purchase.price}, {"gold", Gold()}});
    }
    purchase.paid = true;
    changed = true;
  }
  if (changed) Save();
}

std::string Wardrobe::Text() const {
  Json json = Json::object();
  json["owned"] = Json::array();
  for (const WardrobeItem& item : catalogue_.items) {
    if (Owns(item.id)) json["owned"].push_back(item.id);
  }
  json["worn"] = Json::array();
  for (const std::string& id : worn_) {
    if (!id.empty()) json["worn"].push_back(id);
  }
  json["purchases"] = Json::array();
  for (const WardrobePurchase& p : purchases_) {
    json["purchases"].push_back({{"item", p.item}, {"price", p.price}, {"goldBefore", p.goldBefore}, {"paid", p.paid}});
  }
  return json.dump(2) + "\n";
}

bool Wardrobe::Save() {
  const std::filesystem::path path = filePath();
  const auto fail = [&path](const std::string& cause) {
    engine::LogError("Could not save " + path.string() + ": " + cause);
    engine::ReportFailedSave(path, cause);
    return false;
  };
  if (std::string cause; !engine::IsReachableFolder(folder_, cause)) return fail(cause);
  if (keepOriginalBeforeSave_) {
    // What the reader left out is kept before the file is replaced.
    const std::filesystem::path kept = engine::KeepCopyAside(path);
    // Having no copy is acceptable only when there is no file to copy. Otherwise the save is
    // refused, as writing would destroy the entries that were left out.
    if (kept.empty() && engine::ReadExistingFile(path).status != engine::FileRead::Status::Missing) {
      return fail("the original could not be kept aside, so it is left in place");
    }
    if (!kept.empty()) engine::LogInfo("Wardrobe " + path.string() + ": the original is kept as " + kept.string());
    keepOriginalBeforeSave_ = false;
  }
  if (const engine::WriteResult written = engine::WriteFileAtomically(path, Text()); !written.ok) {
    return fail(written.error);
  }
  return true;
}

bool Wardrobe::StoreGold(std::int32_t total) {
  store_.SetInt(kGoldKey, total);
  // The settings store reports a failed write only in the log: read the file back.
  const engine::FileRead file = engine::ReadExistingFile(store_.filePath());
  if (file.status != engine::FileRead::Status::Text) return false;
  const engine::PreferencesRead read = engine::ReadPreferences(file.text);
  const auto it = read.values.find(kGoldKey);
  // Succeeds only if the file holds the key with this very total; a missing key fails even for 0,
  // although Gold reads it as 0.
  return read.readable && it != read.values.end() && it->second == total;
}

BuyResult Wardrobe::Buy(std::string_view id) {
  const WardrobeItem* item = catalogue_.Find(id);
  if (!item) return BuyResult::Unknown;
  if (Owns(id)) return BuyResult::AlreadyOwned;
  const std::int32_t gold = Gold();
  if (gold < item->price) {
    Trace("refused", {{"item", item->id}, {"price", item->price}, {"gold", gold}});
    return BuyResult::Unaffordable;
  }
  // 1. The item and its unpaid purchase, in one write.
  owned_.insert(item->id);
  // With 100 gold and a price of 30 the record holds price 30 and gold before 100, which is what
  // Settle compares against if the run ends before the gold is taken.
  purchases_.push_back({item->id, item->price, gold, false});
  // This restores the earlier state exactly, because the item was not owned before and its
  // purchase is the last entry.
  const auto undo = [this, &item] {
    owned_.erase(item->id);
    purchases_.pop_back();
  };
  if (!Save()) {
    undo();
    return BuyResult::NotSaved;
  }
  // 2. The gold. 3. The purchase paid.
  if (!StoreGold(gold - item->price)) {
    // Puts the old total back, since SetInt may have taken effect even though the read-back did
    // not confirm it.
    store_.SetInt(kGoldKey, gold);
    undo();
    // Should this write fail too, the next start finds the purchase unpaid with the
    // gold untaken and completes it: the item and its price still go together.
    Save();
    return BuyResult::NotSaved;
  }
  purchases_.back().paid = true;
  Save();  // a failure leaves it unpaid with the gold taken: settled as paid at the next start
  Trace("buy", {{"item", item->id}, {"price", item->price}, {"gold", Gold()}});
  return BuyResult::Bought;
}

bool Wardrobe::Wear(std::string_view id) {
  const WardrobeItem* item = catalogue_.Find(id);
  if (!item || !Owns(id)) return false;
  std::string& slot = worn_[static_cast<std::size_t>(item->slot)];
  // Wearing the same item again counts as success and writes nothing.
  if (slot == item->id) return true;
  slot = item->id;
  Save();
  Trace("wear", {{"item", item->id}});
  return true;
}

void Wardrobe::Dress(engine::CharacterCustomization& clothes) const {
  for (std::size_t slot = 0; slot < worn_.size(); ++slot) {
    const auto kind = static_cast<engine::ClothingSlot>(slot);
    // A slot with no item is skipped, so clothes keeps the element it had there.
    if (const WardrobeItem* item = Worn(kind)) clothes.SetElement(kind, item->element);
  }
}

}  // namespace Larkspan
