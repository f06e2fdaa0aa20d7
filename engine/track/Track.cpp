#include "engine/track/Track.h"

#include "engine/content/TypeRegistry.h"

namespace engine {

struct Track::Tables {};

void from_json(const Json& json, TrackPoint& point) {
  if (json.is_array()) {
    point.position = Vec3(json.at(0).get<float>(), json.at(1).get<float>(), json.at(2).get<float>());
    return;
  }
  const Json& p = json.at("position");
  point.position = Vec3(p.at(0).get<float>(), p.at(1).get<float>(), p.at(2).get<float>());
  if (json.contains("up")) {
    const Json& u = json.at("up");
    point.up = Vec3(u.at(0).get<float>(), u.at(1).get<float>(), u.at(2).get<float>());
  }
}

Track::Track(const Track& other) : Component(other), points(other.points), sampleSpacing(other.sampleSpacing) {}
Track& Track::operator=(const Track& other) {
  points = other.points;
  sampleSpacing = other.sampleSpacing;
  tables_.reset();
  return *this;
}
Track::~Track() = default;

void Track::SetPoints(std::vector<TrackPoint> newPoints) {
  points = std::move(newPoints);
  Rebuild();
}
void Track::Rebuild() { tables_.reset(); }

TrackSample Track::Project(Vec3 /*world*/) const { return {}; }
float Track::CalculateLength(float /*percent*/) const { return 0; }
float Track::Travel(float /*distance*/) const { return 0; }
TrackSample Track::Evaluate(float /*percent*/) const { return {}; }

void RegisterTrackTypes(TypeRegistry& registry) {
  registry.Add(DescribeComponent<Track>("Track", Field("points", &Track::points),
                                        Field("sampleSpacing", &Track::sampleSpacing)));
}

}  // namespace engine
