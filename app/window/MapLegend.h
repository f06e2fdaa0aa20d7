#pragma once
// The legend of a level map and the colours it explains: a swatch and a name for each
// kind of object (money, bonus, debt, stairs, finish) and for each autopilot's path. It
// has a band of its own under the strips, so that it never covers the track, with as
// many columns as the picture's width holds. Drawn as an interface canvas added to the
// map's own world.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/MathUtil.h"

namespace engine {
class World;
}

namespace render {
class Font;
}

namespace ledgerdash {

// The marks the map puts over money and bonuses: a disc and a darker rim.
inline constexpr engine::Color kMoneyMark{0.09f, 0.62f, 0.24f, 1};
inline constexpr engine::Color kMoneyRim{0.02f, 0.33f, 0.11f, 1};
inline constexpr engine::Color kBonusMark{1.0f, 0.835f, 0.29f, 1};
inline constexpr engine::Color kBonusRim{0.62f, 0.38f, 0.02f, 1};
// The debt, stairs and finish as the templates colour them.
inline constexpr engine::Color kDebtColour{0.745f, 0.184f, 0.231f, 1};
inline constexpr engine::Color kStairsColour{0.725f, 0.545f, 0.902f, 1};
inline constexpr engine::Color kFinishDark{0.169f, 0.176f, 0.259f, 1};

// The colour of the path of the autopilot `index` of AutopilotNames().
engine::Color PathColour(std::size_t index);

enum class LegendMark { Disc, Block, Stripes, Checks };

struct LegendEntry {
  std::string label;
  LegendMark mark = LegendMark::Disc;
  engine::Color fill;
  engine::Color outline;
};

// The objects first (money, bonus, debt, stairs, finish), then each autopilot's path.
std::vector<LegendEntry> LegendEntries();

struct MapLegend {
  float fontSize = 0;  // pixels; 0 when the picture is too small for a legend
  float swatch = 0;    // a swatch's side, pixels
  float columnWidth = 0;
  float left = 0;  // the first column's left edge
  float rowHeight = 0;
  int columns = 1;
  int rows = 0;
  int height = 0;                  // the band's height in pixels, 0 without a legend
  std::vector<float> labelWidths;  // each entry's label, pixels

  // The centre of entry `index`'s swatch, in pixels of the band (origin bottom left).
  [[nodiscard]] engine::Vec2 SwatchCentre(std::size_t index) const;
  // Where entry `index`'s label starts, in pixels of the band.
  [[nodiscard]] float LabelLeft(std::size_t index) const;
};

// The legend for a picture `width` pixels wide, its text sized for a picture `height`
// high; the labels are measured with `font`, or estimated without one. None when it
// would take more than a quarter of the height.
MapLegend PlanLegend(int width, int height, const render::Font* font);

// Hides the world's canvases (the level's interface) and adds the legend's own, laid out
// for a screen of `width` x `legend.height` pixels: set the engine's screen to that size
// first. For the map's own world only.
void AddLegend(engine::World& world, const MapLegend& legend, int width);

}  // namespace ledgerdash
