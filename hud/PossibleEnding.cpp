/*
 * Reads money ranges from JSON and maps an amount of money to a picture and an outfit. The
 * from_json overloads fill the records and throw a FieldError for fields they refuse. OnEnable
 * then copies the bounds into _minMaxes, which GetIndex searches, while GetTextureByIndex reads
 * minMaxWithIcons itself. Both lists must keep the same order, so OnEnable has to run again after
 * the ranges change.
 */
#include "hud/PossibleEnding.h"

#include <algorithm>
#include <string>

#include "engine/reflect/ContentError.h"
#include "engine/reflect/TypeRegistry.h"

namespace {

const bool kRegistered =
    engine::RegisterAsset<PossibleEnding>("PossibleEnding", engine::Field("clampMinMax", &PossibleEnding::clampMinMax),
                                          engine::Field("minMaxWithIcons", &PossibleEnding::minMaxWithIcons));

// Checks names only in one direction: a misspelled field throws instead of silently leaving a
// default, but a missing field passes.
void RequireObject(const engine::Json& value, std::string_view record, std::initializer_list<std::string_view> names) {
  if (!value.is_object()) throw engine::FieldError("expected a " + std::string(record) + " object");
  for (const auto& [name, unused] : value.items()) {
    (void)unused;
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      throw engine::FieldError(std::string(record) + ": unknown field \"" + name + "\"");
    }
  }
}

// An absent field counts as 0; one that is present but null or a string throws.
float Number(const engine::Json& value, std::string_view name) {
  if (!value.contains(name)) return 0;
  const engine::Json& field = value.at(name);
  if (!field.is_number()) throw engine::FieldError("field \"" + std::string(name) + "\": expected a number");
  return field.get<float>();
}

}  // namespace

void from_json(const engine::Json& value, MinMax& record) {
  RequireObject(value, "MinMax", {"min", "max"});
  record.min = Number(value, "min");
  record.max = Number(value, "max");
}

void from_json(const engine::Json& value, Outfit& record) {
  RequireObject(value, "Outfit", {"partType", "index"});
  // This comes before the reads below because they would convert a fraction: 1.5 is refused here
  // rather than cut to 1.
  for (const char* name : {"partType", "index"}) {
    if (value.contains(name) && !value.at(name).is_number_integer()) {
      throw engine::FieldError("field \"" + std::string(name) + "\": expected an integer");
    }
  }
  // Both values are read as 64-bit and range-checked before the narrowing casts, so an index of
  // 2147483648 throws instead of wrapping to a negative number.
  const auto slot = value.value("partType", std::int64_t{0});
  if (slot < 0 || slot >= static_cast<std::int64_t>(engine::CharacterCustomization::kSlotCount)) {
    throw engine::FieldError("field \"partType\": " + std::to_string(slot) + " is not a clothing slot");
  }
  const auto index = value.value("index", std::int64_t{0});
  if (index < INT32_MIN || index > INT32_MAX) throw engine::FieldError("field \"index\": out of range");
  record.partType = static_cast<engine::ClothingSlot>(slot);
  record.index = static_cast<std::int32_t>(index);
}

void from_json(const engine::Json& value, MinMaxWithIcon& record) {
  RequireObject(value, "MinMaxWithIcon", {"min", "max", "sprite", "outfit"});
  record.min = Number(value, "min");
  record.max = Number(value, "max");
  record.sprite = value.contains("sprite") ? value.at("sprite").get<engine::ui::Picture>() : engine::ui::Picture();
  // The loop below appends, so a record that is filled a second time must drop its earlier outfit
  // first.
  record.outfit.clear();
  if (value.contains("outfit")) {
    if (!value.at("outfit").is_array()) throw engine::FieldError("field \"outfit\": expected an array");
    for (const engine::Json& element : value.at("outfit")) record.outfit.push_back(element.get<Outfit>());
  }
}

// Copying into MinMax elements keeps just the bounds of each entry; position i here is still
// position i in minMaxWithIcons.
void PossibleEnding::OnEnable() { _minMaxes.assign(minMaxWithIcons.begin(), minMaxWithIcons.end()); }

std::int32_t PossibleEnding::GetIndex(float money) const {
  // std::clamp needs min <= max; a reversed clamp keeps the money as it is.
  const float value = clampMinMax.min <= clampMinMax.max ? std::clamp(money, clampMinMax.min, clampMinMax.max) : money;
  // With a clamp of 1 to 100 and ranges 0 to 50 and 50 to 100, money 50 gives index 0, 51 gives 1,
  // and 250 is clamped to 100 and also gives 1. A clamp left at 0 to 0 turns all money into 0.
  for (std::size_t i = 0; i < _minMaxes.size(); ++i) {
    if (IsInRange(_minMaxes[i], value)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

PossibleEnding::Look PossibleEnding::GetTextureByIndex(std::int32_t index) const {
  // GetIndex's -1 can be passed straight in and yields an empty look.
  if (index < 0 || static_cast<std::size_t>(index) >= minMaxWithIcons.size()) return {};
  const MinMaxWithIcon& entry = minMaxWithIcons[static_cast<std::size_t>(index)];
  return {entry.sprite, entry.outfit};
}
