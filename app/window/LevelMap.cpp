/*
 * Plans a picture of the whole track from above, adds the map's objects to the world and reports
 * where things land in pixels. LayOutMap comes first: the strips and the scale in its MapLayout
 * are what the other steps read. MarkObjects and AddPaths size their discs from that scale,
 * AimAtStrip points the cameras at one strip, and MapReportJson aims again for every point it
 * converts. Greying overwrites mesh colours and aiming moves the cameras, with nothing here to
 * restore them. The "Map" tag keeps the added objects from counting as scenery.
 */
#include "app/window/LevelMap.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "engine/visual/PrimitiveMesh.h"
#include "runner/DebtObject.h"
#include "runner/Money.h"
#include "runner/Player.h"
#include "runner/Stairs.h"

namespace ledgerdash {

namespace {

constexpr float kMargin = 4;   // world units around the track
constexpr int kHeight = 1024;  // pixels, without --size
constexpr int kMaxStrips = 6;
constexpr float kAspect = 0.75f;      // the shape the strips are cut for, without --size
constexpr float kDiscPixels = 7;      // a path disc's diameter on the picture
constexpr float kDiscWidth = 0.45f;   // and at most in world units, so five fit on a lane
constexpr float kDiscSpacing = 1.5f;  // in disc diameters along a path
// The marks over money and bonuses: at least this many pixels across, and at most
// this wide in world units (lanes are 1.6 apart, notes 2.5), above the objects and paths.
constexpr float kMoneyMarkPixels = 6, kMoneyMarkWidth = 0.9f;
constexpr float kBonusMarkPixels = 8, kBonusMarkWidth = 1.3f;
constexpr float kMarkHeight = 3;
// The tag of the map's own objects: paths, marks, the legend.
constexpr const char* kMapTag = "Map";

// The track's sideways extent over a stretch of its depth.
struct Extent {
  float low = 0, high = 0;
};

// Finds the x range of the points whose z lies in the closed range. The bounds start out crossed,
// so the first point in range sets both; if there is none they stay crossed and the result is a
// zero extent at x 0.
Extent SidewaysExtent(const std::vector<engine::Vec3>& points, float zLow, float zHigh) {
  Extent e{1e30f, -1e30f};
  for (const engine::Vec3& p : points) {
    if (p.z < zLow || p.z > zHigh) continue;
    e.low = std::min(e.low, p.x);
    e.high = std::max(e.high, p.x);
  }
  if (e.low > e.high) e = {0, 0};
  return e;
}

// The strip of `layout` whose stretch holds `z` (the nearest one at the ends).
const MapStrip& StripOf(const MapLayout& layout, float z) {
  // Strips come in rising z, so the first one that does not end before `z` is taken: a point on a
  // shared border belongs to the earlier strip. Needs at least one strip, which LayOutMap always
  // provides.
  for (const MapStrip& strip : layout.strips) {
    if (z <= strip.zHigh) return strip;
  }
  return layout.strips.back();
}

}  // namespace

std::optional<MapLayout> LayOutMap(engine::World& world, std::optional<engine::Screen> given,
                                   const render::Font* font) {
  std::vector<engine::Vec3> points;
  for (const engine::Track* track : world.FindAll<engine::Track>()) {
    if (track->points.size() < 2) continue;
    // About two samples per world unit, but at least 16 so that a short curve keeps its shape. A
    // length of 300 gives 600 steps and 601 points, both ends included.
    const int steps = std::max(16, static_cast<int>(track->length() * 2));
    for (int i = 0; i <= steps; ++i) {
      points.push_back(track->Evaluate(static_cast<float>(i) / static_cast<float>(steps)).position);
    }
  }
  if (points.empty()) return std::nullopt;
  float zLow = points.front().z, zHigh = zLow, top = points.front().y;
  for (const engine::Vec3& p : points) {
    zLow = std::min(zLow, p.z);
    zHigh = std::max(zHigh, p.z);
    top = std::max(top, p.y);
  }

  // With --size, the legend's band comes off the picture's height; without, it goes
  // under the strips.
  MapLegend legend;
  if (given) {
    // `given` is a copy, and from here on it means the strips' area alone, so the aspect compared
    // below leaves out the band. A legend that does not fit has height 0 and takes nothing away.
    legend = PlanLegend(given->width, given->height, font);
    given->height -= legend.height;
  }

  // The layout with `count` strips, each as deep as its stretch and as wide as the
  // widest stretch, both with the margin; and the shape they make at their own scale.
  const auto layOut = [&](int count, float& shape) {
    MapLayout layout;
    layout.top = top;
    const float depth = (zHigh - zLow) / static_cast<float>(count);
    float width = 0;
    for (int k = 0; k < count; ++k) {
      MapStrip strip;
      strip.zLow = zLow + depth * static_cast<float>(k);
      strip.zHigh = strip.zLow + depth;
      // Looks a margin beyond both ends of the stretch, because the picture shows that much there
      // and a bend in it has to fit as well.
      const Extent e = SidewaysExtent(points, strip.zLow - kMargin, strip.zHigh + kMargin);
      strip.centreX = (e.low + e.high) * 0.5f;
      width = std::max(width, e.high - e.low + 2 * kMargin);
      layout.strips.push_back(strip);
    }
    const float shownDepth = depth + 2 * kMargin;
    shape = static_cast<float>(count) * width / shownDepth;
    if (given) {
      layout.size = *given;
      // Whole pixels only: 1000 pixels in 3 strips gives 333 each, and the one left over stays
      // unused at the right edge.
      layout.strip = {std::max(1, given->width / count), given->height};
      // The coarser of the two scales, so that both the depth and the width fit; the other
      // direction gets spare ground.
      layout.unitsPerPixel =
          std::max(shownDepth / static_cast<float>(given->height), width / static_cast<float>(layout.strip.width));
    } else {
      // The depth fills the height and the width follows. A strip showing 83 units of depth and
      // 12.8 of width has 83 / 1024 = 0.081 units per pixel and is 158 pixels wide; four of them
      // make a picture of 632 x 1024.
      layout.unitsPerPixel = shownDepth / static_cast<float>(kHeight);
      layout.strip = {std::max(16, static_cast<int>(std::ceil(width / layout.unitsPerPixel))), kHeight};
      layout.size = {layout.strip.width * count, kHeight};
    }
    for (int k = 0; k < count; ++k) layout.strips[static_cast<std::size_t>(k)].pixelLeft = k * layout.strip.width;
    return layout;
  };

  const float wanted = given ? given->aspect() : kAspect;
  std::optional<MapLayout> best;
  float bestMiss = 0;
  for (int count = 1; count <= kMaxStrips; ++count) {
    float shape = 1;
    MapLayout layout = layOut(count, shape);
    // The logarithm makes twice too wide as bad as twice too narrow. A straight track 300 deep and
    // 4.8 wide, wanted at 0.75: four strips give 4 * 12.8 / 83 = 0.62, a miss of 0.20, and five
    // give 5 * 12.8 / 68 = 0.94, a miss of 0.23, so four win. On a tie the smaller count stays.
    const float miss = std::abs(std::log(shape / wanted));
    if (!best || miss < bestMiss) {
      best = std::move(layout);
      bestMiss = miss;
    }
  }
  // Without a given size the legend has to wait until now, since its columns depend on the width
  // of the chosen strips.
  if (!given) legend = PlanLegend(best->size.width, kHeight, font);
  best->legend = std::move(legend);
  // Puts the band back into the total height; with a given size this restores the height asked
  // for.
  best->size.height = best->strip.height + best->legend.height;
  return best;
}

bool IsMapScenery(const engine::PrimitiveMesh& mesh) {
  if (mesh.shape.shape == engine::PrimitiveShape::Plane) return false;
  // Climbs from the mesh's own object to the root, so that a part nested anywhere below a money
  // object or the runner is spared too.
  for (const engine::Transform* t = &mesh.transform(); t; t = t->parent()) {
    const engine::Object& o = t->object();
    if (o.CompareTag(kMapTag) || o.CompareTag("Finish") || o.GetComponent<::Money>() ||
        o.GetComponent<::DebtObject>() || o.GetComponent<DefaultNamespace::Stairs>() || o.GetComponent<::Player>()) {
      return false;
    }
  }
  return true;
}

void MarkObjects(engine::World& world, const MapLayout& layout) {
  engine::Scene* scene = world.activeScene();
  if (!scene) return;
  // Greyed and lightened, so that a red roof or a green tree reads as neither debt nor money.
  for (engine::PrimitiveMesh* mesh : world.FindAll<engine::PrimitiveMesh>()) {
    if (!IsMapScenery(*mesh)) continue;
    const engine::Color c = mesh->color;
    // Takes the colour's brightness, keeps 15 percent of each channel's distance from it, then
    // lifts the result towards white. Pure red (1, 0, 0) has grey 0.21 and ends at about (0.57,
    // 0.47, 0.47). It works on the current colour, so a second call would fade the scenery
    // further.
    const float grey = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    const auto muted = [&](float channel) { return 0.65f * (grey + (channel - grey) * 0.15f) + 0.35f; };
    mesh->color = {muted(c.r), muted(c.g), muted(c.b), c.a};
  }
  engine::Object& root = scene->CreateObject("Map Marks");
  root.SetTag(kMapTag);
  const auto mark = [&](engine::Vec3 at, float diameter, engine::Color fill, engine::Color rim) {
    // Two flat discs: the rim at full width, then the fill at 72 percent and 0.01 higher, so that
    // the rim shows as a ring around it.
    for (int k = 0; k < 2; ++k) {
      engine::Object& disc = scene->CreateObject(k ? "Mark" : "Mark Rim", &root.transform());
      disc.SetTag(kMapTag);
      const float across = k ? diameter * 0.72f : diameter;
      disc.transform().SetPosition(at + engine::Vec3(0, kMarkHeight + 0.01f * static_cast<float>(k), 0));
      disc.transform().SetLocalScale(engine::Vec3(across, 0.01f, across));
      auto& mesh = disc.AddComponent<engine::PrimitiveMesh>();
      mesh.shape.shape = engine::PrimitiveShape::Cylinder;
      mesh.color = k ? fill : rim;
      mesh.unlit = true;
    }
  };
  // The pixel size counts only between 60 and 100 percent of the widest mark. For money that is
  // 0.54 to 0.9 units: at 0.1 units per pixel the mark is 0.6 wide, while at 0.2 the cap holds it
  // to 0.9, or 4.5 pixels.
  const float money = std::clamp(kMoneyMarkPixels * layout.unitsPerPixel, kMoneyMarkWidth * 0.6f, kMoneyMarkWidth);
  const float bonus = std::clamp(kBonusMarkPixels * layout.unitsPerPixel, kBonusMarkWidth * 0.6f, kBonusMarkWidth);
  for (const auto* c : world.FindAll<::Money>()) mark(c->transform().position(), money, kMoneyMark, kMoneyRim);
  for (const auto* c : world.FindAll<::DebtObject>()) {
    // A DebtObject with a positive moneyCount is a bonus. The others get no mark and stand out by
    // their own colour, which the greying above leaves alone.
    if (c->moneyCount > 0) mark(c->transform().position(), bonus, kBonusMark, kBonusRim);
  }
}

void AddPaths(engine::World& world, const MapLayout& layout, const std::vector<MapPath>& paths) {
  engine::Scene* scene = world.activeScene();
  if (!scene) return;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Later paths get smaller discs, so that where two paths meet both show.
    const float largest = std::min(kDiscPixels * layout.unitsPerPixel, kDiscWidth);
    // The fifth path's discs have 40 percent of the first one's diameter. The factor stays above
    // zero up to index 6, so this holds for at most seven paths.
    const float diameter = largest * (1.0f - 0.15f * static_cast<float>(i));
    // Taken from the undiminished size, so that every path has the same spacing.
    const float spacing = largest * kDiscSpacing;
    engine::Object& root = scene->CreateObject("Map path " + paths[i].autopilot);
    root.SetTag(kMapTag);
    std::optional<engine::Vec3> last;
    for (const engine::Vec3& p : paths[i].points) {
      // Measured in a straight line from the last disc placed, not from the previous frame, so a
      // runner standing still adds none. The first point always gets a disc; the last may not.
      if (last && glm::distance(*last, p) < spacing) continue;
      last = p;
      engine::Object& disc = scene->CreateObject("Path disc", &root.transform());
      disc.SetTag(kMapTag);
      // Each later path lies 0.02 higher, so its smaller discs come out on top of the earlier
      // ones.
      disc.transform().SetPosition(p + engine::Vec3(0, 0.2f + 0.02f * static_cast<float>(i), 0));
      disc.transform().SetLocalScale(engine::Vec3(diameter, 0.01f, diameter));
      auto& mesh = disc.AddComponent<engine::PrimitiveMesh>();
      mesh.shape.shape = engine::PrimitiveShape::Cylinder;
      // The colour goes by position in `paths`, while the legend's goes by position in
      // AutopilotNames(): the two agree only if the paths come in that order.
      mesh.color = PathColour(i);
      mesh.unlit = true;
    }
  }
}

void AimAtStrip(engine::World& world, const MapLayout& layout, const MapStrip& strip) {
  const float height = layout.top + 100;
  for (engine::Camera* camera : world.FindAll<engine::Camera>()) {
    // Half the height of the view in world units: 1024 pixels at 0.081 give about 41.5, half of
    // the 83 units shown.
    camera->orthographicSize = static_cast<float>(layout.strip.height) * layout.unitsPerPixel * 0.5f;
    camera->nearClipPlane = 1;
    // The camera hangs 100 above the highest track point, so the view reaches down to y = -100
    // whatever the track's height.
    camera->farClipPlane = height + 100;
    camera->transform().SetPositionAndRotation(engine::Vec3(strip.centreX, height, (strip.zLow + strip.zHigh) * 0.5f),
                                               engine::QuatFromEuler(engine::Vec3(90, 0, 0)));
  }
}

engine::Json MapReportJson(engine::World& world, const MapLayout& layout, const std::vector<MapPath>& paths) {
  engine::Json report = {{"screen", {layout.size.width, layout.size.height}},
                         {"objects", engine::Json::array()},
                         {"paths", engine::Json::array()}};
  const std::vector<engine::Camera*> cameras = world.FindAll<engine::Camera>();
  // Without a camera nothing can be projected, so the report keeps its empty lists and has no
  // legend entry.
  if (cameras.empty()) return report;
  const engine::Camera& camera = *cameras.front();
  const auto legendHeight = static_cast<float>(layout.legend.height);
  const auto pixel = [&](engine::Vec3 p) {
    const MapStrip& strip = StripOf(layout, p.z);
    // The camera must look at the point's own strip before the projection below means anything.
    // This leaves the cameras at the strip of the last point converted, so aim again before
    // drawing.
    AimAtStrip(world, layout, strip);
    const engine::Vec3 at = camera.WorldToScreenPoint(p, layout.strip);
    // From the strip's pixels to the whole picture's: right by the strip's place, up by the band
    // beneath it.
    return engine::Json::array({at.x + static_cast<float>(strip.pixelLeft), at.y + legendHeight});
  };
  const auto add = [&](const engine::Component& c, const char* kind) {
    report["objects"].push_back(
        {{"name", c.object().name()}, {"kind", kind}, {"pixel", pixel(c.transform().position())}});
  };
  for (const auto* c : world.FindAll<::Money>()) add(*c, "money");
  for (const auto* c : world.FindAll<::DebtObject>()) add(*c, c->moneyCount > 0 ? "bonus" : "debt");
  for (const auto* c : world.FindAll<DefaultNamespace::Stairs>()) add(*c, "stairs");
  for (const MapPath& path : paths) {
    engine::Json pixels = engine::Json::array();
    // Every recorded point is reported, including those that AddPaths skipped for spacing.
    for (const engine::Vec3& p : path.points) pixels.push_back(pixel(p));
    report["paths"].push_back({{"autopilot", path.autopilot}, {"pixels", std::move(pixels)}});
  }
  if (layout.legend.height > 0) {
    engine::Json entries = engine::Json::array();
    const std::vector<LegendEntry> legend = LegendEntries();
    for (std::size_t i = 0; i < legend.size(); ++i) {
      const engine::Color c = legend[i].fill;
      // Needs no offset, since the band starts at the picture's bottom left corner.
      const engine::Vec2 at = layout.legend.SwatchCentre(i);
      entries.push_back({{"label", legend[i].label},
                         {"colour", {std::lround(c.r * 255), std::lround(c.g * 255), std::lround(c.b * 255)}},
                         {"pixel", {at.x, at.y}}});
    }
    report["legend"] = {{"rect", {0, 0, layout.size.width, layout.legend.height}}, {"entries", std::move(entries)}};
  }
  return report;
}

}  // namespace ledgerdash
