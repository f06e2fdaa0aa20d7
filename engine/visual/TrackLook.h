#pragma once
// How a track is drawn: a ribbon along its curve with raised edges and dashed lane
// marks. Placed on the object that holds the track; data only. A track without one
// is drawn with these defaults.
#include <cstdint>
#include <string_view>

#include "engine/base/Color.h"
#include "engine/scene/Object.h"

namespace engine {

class TrackLook : public Component {
 public:
  float width = 6;         // world units, edge to edge
  float edgeWidth = 0.3f;  // each raised edge, inside the width
  float edgeHeight = 0.15f;
  std::int32_t lanes = 3;  // dashed marks between lanes
  float thickness = 0.4f;  // the slab under the surface
  Color surfaceColor{0xF4 / 255.0f, 0xED / 255.0f, 0xE1 / 255.0f, 1};
  Color edgeColor{0xE0 / 255.0f, 0xA4 / 255.0f, 0x58 / 255.0f, 1};
  Color markColor{1, 1, 1, 0.6f};

  [[nodiscard]] std::string_view TypeName() const override { return "TrackLook"; }
};

}  // namespace engine
