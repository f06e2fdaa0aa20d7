#pragma once
// The track: a smooth curve through control points, each with a position and an up
// direction, in the local space of the track's object. The curve is a centripetal
// Catmull-Rom spline (no loops or cusps between close points), sampled densely once
// into an arc-length table; every query below then costs a bounded amount of work
// (a binary search, or a walk down a tree of bounding boxes for Project).
//
// Percent is the fraction of the track's length: 0 at the first point, 1 at the last,
// 0.5 halfway along the curve. Lengths and distances are world units. Queries beyond
// the ends clamp to the ends.
//
// The tables are built on the first query, again after SetPoints or Rebuild, and
// again when the object's world placement has changed since the last build.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/MathUtil.h"
#include "engine/base/Trace.h"
#include "engine/scene/Object.h"

namespace engine {

class Scene;
class TypeRegistry;

// One control point. In content: {"position": [x, y, z], "up": [x, y, z]} ("up"
// optional, default (0, 1, 0)), or just [x, y, z].
struct TrackPoint {
  Vec3 position{0.0f};
  Vec3 up{0.0f, 1.0f, 0.0f};
};
void from_json(const Json& json, TrackPoint& point);

// A point of the track in world space. The rotation is the track's frame there:
// local x sideways (to the right when looking forward), y up, z forward along the track.
struct TrackSample {
  Vec3 position{0.0f};
  Quat rotation = kIdentityRotation;
  float percent = 0;

  [[nodiscard]] Vec3 forward() const { return rotation * Vec3(0, 0, 1); }
  [[nodiscard]] Vec3 right() const { return rotation * Vec3(1, 0, 0); }
  [[nodiscard]] Vec3 up() const { return rotation * Vec3(0, 1, 0); }
};

class Track : public Component {
 public:
  // Control points, local to the object. After changing them directly, call Rebuild().
  std::vector<TrackPoint> points;
  // Distance between samples of the table, in world units (smaller: closer to the
  // true curve, larger tables). Each segment gets between 4 and 512 samples.
  float sampleSpacing = 0.1f;

  Track();
  Track(const Track& other);
  Track& operator=(const Track& other);
  ~Track() override;

  void SetPoints(std::vector<TrackPoint> newPoints);
  // Marks the tables stale; the next query builds them again.
  void Rebuild();

  // The nearest point of the whole track to `world`. The answer for the last point
  // asked is kept (until the tables are built again).
  [[nodiscard]] TrackSample Project(Vec3 world) const;
  // The length along the track from percent 0 to `percent`.
  [[nodiscard]] float CalculateLength(float percent = 1.0f) const;
  // The percent reached by going `distance` along the track from percent 0.
  [[nodiscard]] float Travel(float distance) const;
  // The track at `percent`.
  [[nodiscard]] TrackSample Evaluate(float percent) const;
  // Total length in world units.
  [[nodiscard]] float length() const { return CalculateLength(1.0f); }

  [[nodiscard]] std::string_view TypeName() const override { return "Track"; }

 private:
  struct Tables;
  const Tables& Built() const;
  mutable std::unique_ptr<Tables> tables_;  // built lazily
};

// Places every object of `scene` that a TrackAnchor puts on a track, in creation
// order, as opening the scene would (hidden ones too), without running anything else:
// a checker reads a built level's layout this way.
void PlaceAnchoredObjects(const Scene& scene);

// Registers Track with its fields ("points", "sampleSpacing") and TrackAnchor.
void RegisterTrackTypes(TypeRegistry& registry);

}  // namespace engine
