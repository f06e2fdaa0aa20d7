#pragma once
// The track's ribbon: a slab along the curve with a flat surface, raised edges on
// both sides and dashed lane marks, built from frames sampled along the curve. The
// builder asks for the frame at a distance, so it works on any curve.
#include <functional>

#include "engine/visual/TrackLook.h"
#include "render/MeshData.h"

namespace render {

// The curve at one distance: world position, sideways (right) and up directions.
struct RibbonFrame {
  Vec3 position{0.0f};
  Vec3 right{1.0f, 0.0f, 0.0f};
  Vec3 up{0.0f, 1.0f, 0.0f};
};
using RibbonSampler = std::function<RibbonFrame(float distance)>;

struct RibbonSpacing {
  float step = 0.5f;  // distance between cross-sections
  float dashLength = 1.5f;
  float dashGap = 2.0f;
  float markWidth = 0.14f;
};

// Nothing for a length of 0 or less.
MeshData BuildTrackRibbon(const RibbonSampler& at, float length, const engine::TrackLook& look,
                          const RibbonSpacing& spacing = {});

}  // namespace render
