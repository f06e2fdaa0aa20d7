#pragma once
// A level seen from straight above, for a designer: an orthographic camera over the
// whole track and each autopilot's path as a row of flat discs in its own colour.
// The discs go into the map's own world only, never into a played level.
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Trace.h"
#include "engine/base/MathUtil.h"
#include "engine/device/Screen.h"

namespace engine {
class World;
}

namespace ledgerdash {

struct MapPath {
  std::string autopilot;
  std::vector<engine::Vec3> points;  // the runner's position, frame by frame
};

// The ground the map shows: the tracks' bounding box seen from above, with a margin.
struct MapFrame {
  engine::Vec3 centre{0.0f};
  float halfWidth = 1;  // along world x
  float halfDepth = 1;  // along world z
  float top = 0;        // the highest track point
};

// The frame of every track in the world, or empty when it has none.
std::optional<MapFrame> FrameTracks(engine::World& world);
// The picture's size: `given`, or 1024 pixels on the longer side and the track's shape
// on the other (no narrower than half of it).
engine::Screen MapSize(const MapFrame& frame, std::optional<engine::Screen> given);
// The colour of the path of the autopilot `index` of AutopilotNames().
engine::Color PathColour(std::size_t index);
// Points every camera of the world straight down at the frame (world +z up the
// picture), orthographic, and adds the paths' discs to the active scene.
void SetUpMap(engine::World& world, const MapFrame& frame, engine::Screen size, const std::vector<MapPath>& paths);

// Where the map shows things, in screen pixels (origin bottom left): {"screen": [w, h],
// "objects": [{"name", "kind": "money"|"bonus"|"debt"|"stairs", "pixel": [x, y]}],
// "paths": [{"autopilot", "pixels": [[x, y], ...]}]}.
engine::Json MapReportJson(engine::World& world, engine::Screen size, const std::vector<MapPath>& paths);

}  // namespace ledgerdash
