/*
 * Builds the track mesh by sweeping one fixed cross-section along the curve. The sampler is asked
 * for evenly spaced frames first, and each segment of the cross-section is then joined from frame
 * to frame as flat-shaded quads. Lane marks follow as separate quads with frames sampled at their
 * own distances, since dashes do not line up with the sections. Everything lands in one mesh,
 * coloured per quad.
 */
#include "render/TrackRibbon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace render {

namespace {

Vec4 ToVec4(const engine::Color& c) { return {c.r, c.g, c.b, c.a}; }

// The mark colour laid over the surface, so marks draw opaque with the rest.
Vec4 Over(const engine::Color& top, const engine::Color& bottom) {
  const float a = std::clamp(top.a, 0.0f, 1.0f);
  return {top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a), top.b * a + bottom.b * (1 - a), 1.0f};
}

Vec3 At(const RibbonFrame& f, float x, float y) { return f.position + f.right * x + f.up * y; }

}  // namespace

MeshData BuildTrackRibbon(const RibbonSampler& at, float length, const engine::TrackLook& look,
                          const RibbonSpacing& spacing) {
  MeshData mesh;
  // Written as a negated test so that a NaN length also gives an empty mesh.
  if (!(length > 0) || !at) return mesh;
  const float half = std::max(0.05f, look.width * 0.5f);
  // Each edge takes at most a quarter of the width, so the flat strip keeps at least half: a width
  // of 4 gives half 2 and edges of at most 1.
  const float edge = std::clamp(look.edgeWidth, 0.0f, half * 0.5f);
  const float rise = std::max(0.0f, look.edgeHeight);
  const float depth = std::max(0.0f, look.thickness);
  const Vec4 surface = ToVec4(look.surfaceColor);
  const Vec4 edgeColor = ToVec4(look.edgeColor);

  // The cross-section, left to right: each segment's normal is forward x (p1 - p0),
  // which points out of the slab.
  struct ProfilePoint {
    float x, y;
  };
  const std::array<ProfilePoint, 8> profile{{{-half, -depth},
                                             {-half, rise},
                                             {-half + edge, rise},
                                             {-half + edge, 0},
                                             {half - edge, 0},
                                             {half - edge, rise},
                                             {half, rise},
                                             {half, -depth}}};

  // Rounding up keeps sections no longer than the step: length 10.2 at step 0.5 gives 21 sections
  // and 22 frames.
  const int sections = std::max(1, static_cast<int>(std::ceil(length / std::max(0.05f, spacing.step))));
  std::vector<RibbonFrame> frames;
  frames.reserve(static_cast<std::size_t>(sections) + 1);
  for (int i = 0; i <= sections; ++i)
    frames.push_back(at(length * static_cast<float>(i) / static_cast<float>(sections)));

  for (std::size_t s = 0; s + 1 < profile.size(); ++s) {
    const ProfilePoint p0 = profile[s];
    const ProfilePoint p1 = profile[s + 1];
    // A zero edge width, rise or depth collapses some segments to a point, whose normal would be a
    // division by zero.
    if (std::abs(p1.x - p0.x) < 1e-6f && std::abs(p1.y - p0.y) < 1e-6f) continue;
    // Segment 3 joins the two inner feet of the edges, which is the running surface.
    const Vec4 color = s == 3 ? surface : edgeColor;
    for (int i = 0; i < sections; ++i) {
      const RibbonFrame& f0 = frames[static_cast<std::size_t>(i)];
      const RibbonFrame& f1 = frames[static_cast<std::size_t>(i) + 1];
      const Vec3 forward = glm::cross(f0.right, f0.up);
      const Vec3 across = f0.right * (p1.x - p0.x) + f0.up * (p1.y - p0.y);
      const Vec3 n = glm::normalize(glm::cross(forward, across));
      mesh.AddQuad(At(f0, p0.x, p0.y), At(f1, p0.x, p0.y), At(f1, p1.x, p1.y), At(f0, p1.x, p1.y), n, color);
    }
  }

  // Dashed marks between lanes, just above the surface.
  const int lanes = std::max(1, look.lanes);
  const Vec4 mark = Over(look.markColor, look.surfaceColor);
  const float inner = 2 * (half - edge);
  // The lower bound keeps d advancing when dash and gap are both zero; otherwise the loop below
  // would not end.
  const float period = std::max(0.1f, spacing.dashLength + spacing.dashGap);
  for (int k = 1; k < lanes; ++k) {
    // Three lanes on an inner width of 6 put marks at x = -1 and x = 1.
    const float x = -inner * 0.5f + inner * static_cast<float>(k) / static_cast<float>(lanes);
    // Starting half a gap in, the default spacing gives dashes at 1 to 2.5, 4.5 to 6 and so on,
    // with the last one cut at the track's end.
    for (float d = spacing.dashGap * 0.5f; d < length; d += period) {
      const RibbonFrame f0 = at(d);
      const RibbonFrame f1 = at(std::min(length, d + spacing.dashLength));
      const float w = spacing.markWidth * 0.5f;
      const float lift = 0.02f;
      mesh.AddQuad(At(f0, x - w, lift), At(f1, x - w, lift), At(f1, x + w, lift), At(f0, x + w, lift), f0.up, mark);
    }
  }
  return mesh;
}

}  // namespace render
