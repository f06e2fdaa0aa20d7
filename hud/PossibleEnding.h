#pragma once
// The ending preview's data: money ranges, each with the ending picture it leads to
// and the outfit the runner wears meanwhile. A data asset made in the editor.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/CharacterCustomization.h"
#include "engine/base/Trace.h"
#include "engine/ui/Picture.h"

// A money range: `min` exclusive, `max` inclusive.
struct MinMax {
  float min = 0;
  float max = 0;
  bool operator==(const MinMax&) const = default;
};

// One clothing element: which slot, which element of it.
struct Outfit {
  engine::ClothingSlot partType = engine::ClothingSlot::Hat;
  std::int32_t index = 0;
  bool operator==(const Outfit&) const = default;
};

// A money range with its ending picture and outfit.
struct MinMaxWithIcon : MinMax {
  engine::ui::Picture sprite;
  std::vector<Outfit> outfit;
};

// Content binding of the records: JSON objects with the fields by name; unknown
// names are refused like everywhere else in content.
void from_json(const engine::Json& value, MinMax& record);
void from_json(const engine::Json& value, Outfit& record);
void from_json(const engine::Json& value, MinMaxWithIcon& record);

class PossibleEnding {
 public:
  using Look = std::pair<engine::ui::Picture, std::vector<Outfit>>;

  MinMax clampMinMax;
  std::vector<MinMaxWithIcon> minMaxWithIcons;

  // Rebuilds the plain ranges from minMaxWithIcons; the asset is enabled when loaded.
  void OnEnable();

  // The first range (in list order) holding the money clamped into clampMinMax;
  // -1 when none does.
  [[nodiscard]] std::int32_t GetIndex(float money) const;
  // The picture and outfit of a range; both empty for an index outside the list.
  [[nodiscard]] Look GetTextureByIndex(std::int32_t index) const;
  [[nodiscard]] static bool IsInRange(const MinMax& minMax, float val) { return minMax.min < val && val <= minMax.max; }

 private:
  friend struct PossibleEndingTestAccess;
  std::vector<MinMax> _minMaxes;
};
