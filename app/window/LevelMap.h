#pragma once
// A level seen from straight above, for a designer: orthographic views of the whole
// track and each autopilot's path as a row of flat discs in its own colour. A long
// track is cut into strips along its length, set side by side (the start at the
// bottom of the first, the finish at the top of the last), so that it stays wide
// enough to read; the legend (app/window/MapLegend) has a band of its own below them.
// Money and bonuses get a mark of their own and the scenery is greyed, so that only
// debts show red. All of it goes into the map's own world only, never into a played level.
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/MathUtil.h"
#include "engine/base/Trace.h"
#include "engine/device/Screen.h"
#include "app/window/MapLegend.h"

namespace engine {
class World;
class PrimitiveMesh;
}  // namespace engine

namespace render {
class Font;
}

namespace ledgerdash {

struct MapPath {
  std::string autopilot;
  std::vector<engine::Vec3> points;  // the runner's position, frame by frame
};

// One strip of the map: the ground from `zLow` to `zHigh` around `centreX`, drawn at
// `pixelLeft` of the picture.
struct MapStrip {
  float zLow = 0, zHigh = 0;
  float centreX = 0;
  int pixelLeft = 0;
};

struct MapLayout {
  engine::Screen size{1, 1};   // the whole picture: the strips, the legend below them
  engine::Screen strip{1, 1};  // one strip's picture
  float unitsPerPixel = 1;
  float top = 0;  // the highest track point
  std::vector<MapStrip> strips;
  MapLegend legend;
};

// The strips that show every track of the world with a margin, and the legend under
// them, in a picture of `given` size, or with strips 1024 pixels high and as wide as
// they need; empty when the world has no track. The legend's labels are measured with
// `font` (estimated without one).
std::optional<MapLayout> LayOutMap(engine::World& world, std::optional<engine::Screen> given, const render::Font* font);

// Whether a mesh is scenery on the map: neither ground nor water (planes), nor part of
// money, a debt or bonus, stairs, the finish, the runner or the map's own marks.
bool IsMapScenery(const engine::PrimitiveMesh& mesh);
// Greys the scenery and puts a mark over every money and bonus object of the world.
void MarkObjects(engine::World& world, const MapLayout& layout);
// Adds the paths' discs to the active scene.
void AddPaths(engine::World& world, const MapLayout& layout, const std::vector<MapPath>& paths);
// Points every camera of the world straight down at the strip (world +z up the
// picture), orthographic.
void AimAtStrip(engine::World& world, const MapLayout& layout, const MapStrip& strip);
// Where the map shows things, in pixels of the whole picture (origin bottom left):
// {"screen": [w, h], "objects": [{"name", "kind": "money"|"bonus"|"debt"|"stairs",
// "pixel": [x, y]}], "paths": [{"autopilot", "pixels": [[x, y], ...]}], "legend":
// {"rect": [x0, y0, x1, y1], "entries": [{"label", "colour": [r, g, b], "pixel": [x, y]}]}}.
// Colours are 0 to 255. Aims the cameras.
engine::Json MapReportJson(engine::World& world, const MapLayout& layout, const std::vector<MapPath>& paths);

}  // namespace ledgerdash
