/*
 * Measures the legend, then builds it as a canvas from the same numbers. PlanLegend turns the
 * picture's size and the label widths into a grid, and SwatchCentre and LabelLeft turn an entry's
 * index into a place in that grid. AddLegend draws every entry there. LegendEntries is built anew
 * for each use, and its order ties the parts together: `labelWidths` and the grid cells go by the
 * same index, so a plan fits only the entries it was made from.
 */
#include "app/window/MapLegend.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/headless/Autopilot.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/Text.h"
#include "render/Font.h"
#include "render/TextLayout.h"

namespace ledgerdash {

namespace {

constexpr int kMaxColumns = 5;  // the five objects on one row, the five paths on the next
// In font sizes: a swatch, the gap to its label, the gap after a column, the band's
// padding above and below, a row.
constexpr float kSwatch = 0.9f;
constexpr float kLabelGap = 0.45f;
constexpr float kColumnGap = 1.1f;
constexpr float kPadding = 0.55f;
constexpr float kRow = 1.45f;

constexpr engine::Color kPanel{0.965f, 0.949f, 0.918f, 1};
constexpr engine::Color kRule{0.545f, 0.525f, 0.49f, 1};
constexpr engine::Color kInk{0.169f, 0.176f, 0.259f, 1};

float LabelWidth(const std::string& label, float size, const render::Font* font) {
  // The estimate counts bytes at 0.66 of the font size each: "money" at size 18 comes to 59.4
  // pixels.
  if (!font) return 0.66f * size * static_cast<float>(label.size());
  // The box is 100000 pixels wide so that a label never wraps and its measured width is that of a
  // single line.
  const render::TextBlock block = render::LayoutText(*font, render::ParseRichText(label, engine::Color::White()), size,
                                                     engine::Vec2(0.0f), engine::Vec2(1e5f));
  return block.size.x;
}

// A rectangle on the legend's canvas by its centre and size, in band pixels.
engine::Object& Placed(engine::Scene& scene, engine::Object& parent, const char* name, engine::Vec2 centre,
                       engine::Vec2 size) {
  engine::Object& o = scene.CreateObject(name, &parent.transform());
  auto& rect = o.AddComponent<engine::ui::RectPlacement>();
  // Both anchors sit in the parent's bottom left corner, so positions count from there and
  // `sizeDelta` is the whole size.
  rect.anchorMin = rect.anchorMax = engine::Vec2(0.0f);
  rect.sizeDelta = size;
  rect.SetAnchoredPosition(centre);
  return o;
}

engine::ui::Image& Shape(engine::Object& o, engine::ui::ImageShape shape, engine::Color fill, engine::Color outline,
                         float outlineWidth) {
  auto& image = o.AddComponent<engine::ui::Image>();
  image.shape = shape;
  image.color = fill;
  image.outlineColor = outline;
  // A fully transparent outline also gets no width, so callers pass Color::Clear() to have none.
  image.outlineWidth = outline.a > 0 ? outlineWidth : 0;
  return image;
}

}  // namespace

engine::Color PathColour(std::size_t index) {
  // stay, left, right, seek-money, seek-debt: none of them an object's colour.
  static constexpr engine::Color kColours[] = {{1.0f, 1.0f, 1.0f, 1},
                                               {0.15f, 0.4f, 1.0f, 1},
                                               {1.0f, 0.55f, 0.05f, 1},
                                               {0.0f, 0.85f, 0.85f, 1},
                                               {0.1f, 0.1f, 0.1f, 1}};
  // Wraps around, so any index is valid; a sixth path would be white again like the first.
  return kColours[index % std::size(kColours)];
}

std::vector<LegendEntry> LegendEntries() {
  // The finish uses `outline` as the dark colour of its checks, not as a rim.
  std::vector<LegendEntry> entries = {
      {"money", LegendMark::Disc, kMoneyMark, kMoneyRim},
      {"bonus", LegendMark::Disc, kBonusMark, kBonusRim},
      {"debt", LegendMark::Block, kDebtColour, engine::Color::Clear()},
      {"stairs", LegendMark::Stripes, kStairsColour, engine::Color::Clear()},
      {"finish", LegendMark::Checks, engine::Color::White(), kFinishDark},
  };
  const auto pilots = AutopilotNames();
  for (std::size_t i = 0; i < pilots.size(); ++i) {
    // The index here is the position in AutopilotNames(), which AddPaths has to match. The dark
    // rim lets a white disc show on the pale panel; the discs on the map have none.
    entries.push_back({std::string(pilots[i]), LegendMark::Disc, PathColour(i), kInk});
  }
  return entries;
}

engine::Vec2 MapLegend::SwatchCentre(std::size_t index) const {
  // Entries fill a row from left to right, then the next row down. `columns` must be at least 1,
  // which both the default and PlanLegend ensure.
  const auto column = static_cast<float>(index % static_cast<std::size_t>(columns));
  const auto row = static_cast<float>(index / static_cast<std::size_t>(columns));
  // Row 0 is at the top but y counts from the bottom, hence the subtraction. With 3 columns, entry
  // 7 is in column 1 of row 2: at height 125, font size 18 and rows of 26.1 its centre is at 125 -
  // 9.9 - 65.25 = 49.85.
  return {left + column * columnWidth + swatch * 0.5f,
          static_cast<float>(height) - kPadding * fontSize - (row + 0.5f) * rowHeight};
}

float MapLegend::LabelLeft(std::size_t index) const {
  return left + static_cast<float>(index % static_cast<std::size_t>(columns)) * columnWidth + swatch +
         kLabelGap * fontSize;
}

MapLegend PlanLegend(int width, int height, const render::Font* font) {
  MapLegend legend;
  const std::vector<LegendEntry> entries = LegendEntries();
  // 1.8 percent of the picture's height, in whole pixels from 11 to 28: a height of 1024 gives 18.
  const float size = std::clamp(std::round(static_cast<float>(height) * 0.018f), 11.0f, 28.0f);
  float label = 0;
  for (const LegendEntry& e : entries) {
    legend.labelWidths.push_back(std::ceil(LabelWidth(e.label, size, font)));
    label = std::max(label, legend.labelWidths.back());
  }
  legend.fontSize = size;
  legend.swatch = std::round(kSwatch * size);
  legend.rowHeight = kRow * size;
  // One width for all columns, set by the longest label, so that swatches line up. At size 18 with
  // a longest label of 119 pixels: 16 + 8.1 + 119 + 19.8, rounded up to 163.
  legend.columnWidth = std::ceil(legend.swatch + kLabelGap * size + label + kColumnGap * size);
  // The last column needs no gap after it, so one gap is added back to the room. A width of 632
  // then holds 632 / 163 = 3 columns. A picture too narrow for even one still gets one.
  const float room = static_cast<float>(width) - 2 * kPadding * size + kColumnGap * size;
  legend.columns = std::clamp(static_cast<int>(room / legend.columnWidth), 1, kMaxColumns);
  // Division rounded up, so that a last row only partly filled still counts: ten entries in 3
  // columns take 4 rows.
  legend.rows = static_cast<int>((entries.size() + static_cast<std::size_t>(legend.columns) - 1) /
                                 static_cast<std::size_t>(legend.columns));
  legend.height = static_cast<int>(std::ceil(static_cast<float>(legend.rows) * legend.rowHeight + 2 * kPadding * size));
  const float used = static_cast<float>(legend.columns) * legend.columnWidth - kColumnGap * size;
  // Centres the columns without their last gap, but never closer to the edge than the padding. For
  // the 3 columns of 163 above, 469.2 pixels are used and the left edge is at 81.
  legend.left = std::max(kPadding * size, std::round((static_cast<float>(width) - used) * 0.5f));
  // An empty legend has height 0, the sign for LayOutMap to reserve no band and for AddLegend to
  // do nothing.
  if (legend.height * 4 > height) return MapLegend{};
  return legend;
}

void AddLegend(engine::World& world, const MapLegend& legend, int width) {
  engine::Scene* scene = world.activeScene();
  if (!scene || legend.height <= 0) return;
  // Must run before the legend's own canvas exists, or that would be switched off too. When there
  // is no legend, the return above leaves the level's canvases on.
  for (engine::ui::Canvas* canvas : world.FindAll<engine::ui::Canvas>()) canvas->object().SetActive(false);

  // Laid out before it is enabled, at a reference resolution of the band itself, so
  // that a reference pixel is a screen pixel.
  engine::Object& root = scene->CreateObject("Map Legend");
  root.SetActive(false);
  auto& canvas = root.AddComponent<engine::ui::Canvas>();
  const engine::Vec2 band(static_cast<float>(width), static_cast<float>(legend.height));
  canvas.referenceResolution = band;
  Shape(Placed(*scene, root, "Panel", band * 0.5f, band), engine::ui::ImageShape::RoundedRect, kPanel,
        engine::Color::Clear(), 0);
  const float rule = std::max(1.0f, std::round(legend.fontSize * 0.08f));
  // Lies just inside the band's top edge, where the strips begin: its centre is half its thickness
  // below.
  Shape(Placed(*scene, root, "Rule", {band.x * 0.5f, band.y - rule * 0.5f}, {band.x, rule}),
        engine::ui::ImageShape::RoundedRect, kRule, engine::Color::Clear(), 0);

  const std::vector<LegendEntry> entries = LegendEntries();
  const float s = legend.swatch;
  const float outline = std::max(1.0f, std::round(s * 0.12f));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LegendEntry& e = entries[i];
    const engine::Vec2 at = legend.SwatchCentre(i);
    switch (e.mark) {
      case LegendMark::Disc:
        Shape(Placed(*scene, root, "Swatch", at, engine::Vec2(s)), engine::ui::ImageShape::Ellipse, e.fill, e.outline,
              outline);
        break;
      case LegendMark::Block:
        Shape(Placed(*scene, root, "Swatch", at, {s * 0.7f, s}), engine::ui::ImageShape::RoundedRect, e.fill, e.outline,
              outline);
        break;
      case LegendMark::Stripes:
        // The steps as the map shows them: dark and pale bands across.
        for (int k = 0; k < 4; ++k) {
          // Offsets of -3/8, -1/8, 1/8 and 3/8 of the side, so the four quarter-high bands fill
          // the square without gaps: -6, -2, 2 and 6 pixels for a side of 16. The lowest has the
          // entry's own colour.
          const float y = at.y + s * (static_cast<float>(k) - 1.5f) / 4;
          Shape(Placed(*scene, root, "Swatch", {at.x, y}, {s, s / 4}), engine::ui::ImageShape::RoundedRect,
                k % 2 ? engine::Color{0.886f, 0.812f, 0.961f, 1} : e.fill, engine::Color::Clear(), 0);
        }
        break;
      case LegendMark::Checks:
        for (int k = 0; k < 4; ++k) {
          // The low bit of `k` chooses left or right and the high bit bottom or top, so 0 and 3
          // are opposite corners and share the dark colour.
          const engine::Vec2 offset(k % 2 ? s / 4 : -s / 4, k / 2 ? s / 4 : -s / 4);
          Shape(Placed(*scene, root, "Swatch", at + offset, engine::Vec2(s / 2)), engine::ui::ImageShape::RoundedRect,
                (k == 0 || k == 3) ? e.outline : e.fill, engine::Color::Clear(), 0);
        }
        break;
    }
    // A box as wide as the label (and a little), since a text is centred in its box.
    const float labelWidth = legend.labelWidths[i] + 2;
    // The box is 2 pixels wider than the label and starts 1 pixel earlier, so the centred text
    // begins at LabelLeft. A label 60 wide at 268.1 gets a box from 267.1 to 330.1 less one, that
    // is 62 wide with its centre at 298.1.
    engine::Object& label = Placed(*scene, root, "Label", {legend.LabelLeft(i) - 1 + labelWidth * 0.5f, at.y},
                                   {labelWidth, legend.rowHeight});
    auto& text = label.AddComponent<engine::ui::Text>();
    text.text = e.label;
    text.color = kInk;
    text.fontSize = legend.fontSize;
    text.minFontSize = legend.fontSize * 0.8f;
    text.outlineColor = engine::Color::Clear();
    text.outlineWidth = 0;
  }
  // Enabled only now that every child is in place; the refresh then runs on the complete canvas.
  root.SetActive(true);
  canvas.Refresh();
}

}  // namespace ledgerdash
