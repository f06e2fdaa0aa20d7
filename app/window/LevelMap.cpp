#include "app/window/LevelMap.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "engine/visual/PrimitiveMesh.h"
#include "runner/DebtObject.h"
#include "runner/Money.h"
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

// The track's sideways extent over a stretch of its depth.
struct Extent {
  float low = 0, high = 0;
};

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
  for (const MapStrip& strip : layout.strips) {
    if (z <= strip.zHigh) return strip;
  }
  return layout.strips.back();
}

}  // namespace

std::optional<MapLayout> LayOutMap(engine::World& world, std::optional<engine::Screen> given) {
  std::vector<engine::Vec3> points;
  for (const engine::Track* track : world.FindAll<engine::Track>()) {
    if (track->points.size() < 2) continue;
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
      const Extent e = SidewaysExtent(points, strip.zLow - kMargin, strip.zHigh + kMargin);
      strip.centreX = (e.low + e.high) * 0.5f;
      width = std::max(width, e.high - e.low + 2 * kMargin);
      layout.strips.push_back(strip);
    }
    const float shownDepth = depth + 2 * kMargin;
    shape = static_cast<float>(count) * width / shownDepth;
    if (given) {
      layout.size = *given;
      layout.strip = {std::max(1, given->width / count), given->height};
      layout.unitsPerPixel =
          std::max(shownDepth / static_cast<float>(given->height), width / static_cast<float>(layout.strip.width));
    } else {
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
    const float miss = std::abs(std::log(shape / wanted));
    if (!best || miss < bestMiss) {
      best = std::move(layout);
      bestMiss = miss;
    }
  }
  return best;
}

engine::Color PathColour(std::size_t index) {
  // stay, left, right, seek-money, seek-debt: none of them an object's colour.
  static constexpr engine::Color kColours[] = {{1.0f, 1.0f, 1.0f, 1},
                                               {0.15f, 0.4f, 1.0f, 1},
                                               {1.0f, 0.55f, 0.05f, 1},
                                               {0.0f, 0.85f, 0.85f, 1},
                                               {0.1f, 0.1f, 0.1f, 1}};
  return kColours[index % std::size(kColours)];
}

void AddPaths(engine::World& world, const MapLayout& layout, const std::vector<MapPath>& paths) {
  engine::Scene* scene = world.activeScene();
  if (!scene) return;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Later paths get smaller discs, so that where two paths meet both show.
    const float largest = std::min(kDiscPixels * layout.unitsPerPixel, kDiscWidth);
    const float diameter = largest * (1.0f - 0.15f * static_cast<float>(i));
    const float spacing = largest * kDiscSpacing;
    engine::Object& root = scene->CreateObject("Map path " + paths[i].autopilot);
    std::optional<engine::Vec3> last;
    for (const engine::Vec3& p : paths[i].points) {
      if (last && glm::distance(*last, p) < spacing) continue;
      last = p;
      engine::Object& disc = scene->CreateObject("Path disc", &root.transform());
      disc.transform().SetPosition(p + engine::Vec3(0, 0.2f + 0.02f * static_cast<float>(i), 0));
      disc.transform().SetLocalScale(engine::Vec3(diameter, 0.01f, diameter));
      auto& mesh = disc.AddComponent<engine::PrimitiveMesh>();
      mesh.shape.shape = engine::PrimitiveShape::Cylinder;
      mesh.color = PathColour(i);
      mesh.unlit = true;
    }
  }
}

void AimAtStrip(engine::World& world, const MapLayout& layout, const MapStrip& strip) {
  const float height = layout.top + 100;
  for (engine::Camera* camera : world.FindAll<engine::Camera>()) {
    camera->orthographicSize = static_cast<float>(layout.strip.height) * layout.unitsPerPixel * 0.5f;
    camera->nearClipPlane = 1;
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
  if (cameras.empty()) return report;
  const engine::Camera& camera = *cameras.front();
  const auto pixel = [&](engine::Vec3 p) {
    const MapStrip& strip = StripOf(layout, p.z);
    AimAtStrip(world, layout, strip);
    const engine::Vec3 at = camera.WorldToScreenPoint(p, layout.strip);
    return engine::Json::array({at.x + static_cast<float>(strip.pixelLeft), at.y});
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
    for (const engine::Vec3& p : path.points) pixels.push_back(pixel(p));
    report["paths"].push_back({{"autopilot", path.autopilot}, {"pixels", std::move(pixels)}});
  }
  return report;
}

}  // namespace ledgerdash
