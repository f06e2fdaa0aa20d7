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

constexpr float kMargin = 6;          // world units around the track
constexpr int kLongSide = 1024;       // pixels
constexpr float kDiscPixels = 7;      // a path disc's diameter on the picture
constexpr float kDiscSpacing = 1.2f;  // in disc diameters along a path

}  // namespace

std::optional<MapFrame> FrameTracks(engine::World& world) {
  bool any = false;
  engine::Vec3 low(0.0f), high(0.0f);
  for (const engine::Track* track : world.FindAll<engine::Track>()) {
    if (track->points.size() < 2) continue;
    const int steps = std::max(16, static_cast<int>(track->length()));
    for (int i = 0; i <= steps; ++i) {
      const engine::Vec3 p = track->Evaluate(static_cast<float>(i) / static_cast<float>(steps)).position;
      low = any ? glm::min(low, p) : p;
      high = any ? glm::max(high, p) : p;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  MapFrame frame;
  frame.centre = (low + high) * 0.5f;
  frame.halfWidth = (high.x - low.x) * 0.5f + kMargin;
  frame.halfDepth = (high.z - low.z) * 0.5f + kMargin;
  frame.top = high.y;
  return frame;
}

engine::Screen MapSize(const MapFrame& frame, std::optional<engine::Screen> given) {
  if (given) return *given;
  const float aspect = std::clamp(frame.halfWidth / frame.halfDepth, 0.5f, 2.0f);
  if (aspect < 1) return {static_cast<int>(std::lround(kLongSide * aspect)), kLongSide};
  return {kLongSide, static_cast<int>(std::lround(kLongSide / aspect))};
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

void SetUpMap(engine::World& world, const MapFrame& frame, engine::Screen size, const std::vector<MapPath>& paths) {
  // The half height that holds both the frame's depth and its width at this shape.
  const float aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
  const float halfHeight = std::max(frame.halfDepth, frame.halfWidth / aspect);
  const float height = frame.top + 100;
  for (engine::Camera* camera : world.FindAll<engine::Camera>()) {
    camera->orthographicSize = halfHeight;
    camera->nearClipPlane = 1;
    camera->farClipPlane = height + 100;
    camera->transform().SetPositionAndRotation(engine::Vec3(frame.centre.x, height, frame.centre.z),
                                               engine::QuatFromEuler(engine::Vec3(90, 0, 0)));
  }
  engine::Scene* scene = world.activeScene();
  if (!scene) return;
  const float unitsPerPixel = 2 * halfHeight / static_cast<float>(size.height);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Later paths get smaller discs, so that where two paths meet both show.
    const float diameter = kDiscPixels * unitsPerPixel * (1.0f - 0.15f * static_cast<float>(i));
    const float spacing = kDiscPixels * unitsPerPixel * kDiscSpacing;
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

engine::Json MapReportJson(engine::World& world, engine::Screen size, const std::vector<MapPath>& paths) {
  engine::Json report = {
      {"screen", {size.width, size.height}}, {"objects", engine::Json::array()}, {"paths", engine::Json::array()}};
  const std::vector<engine::Camera*> cameras = world.FindAll<engine::Camera>();
  if (cameras.empty()) return report;
  const engine::Camera& camera = *cameras.front();
  const auto pixel = [&](engine::Vec3 p) {
    const engine::Vec3 at = camera.WorldToScreenPoint(p, size);
    return engine::Json::array({at.x, at.y});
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
