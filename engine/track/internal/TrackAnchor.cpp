/*
 * Turns a distance along a track into a world placement for an object. Place picks the track,
 * converts the distance to a percent, samples the curve and writes the transform. It runs when the
 * behaviour is created, and PlaceAnchoredObjects calls it directly for a whole scene.
 */
#include "engine/track/internal/TrackAnchor.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"

namespace engine {

Quat LevelFrame(const TrackSample& s) {
  Vec3 forward = s.forward();
  forward.y = 0;
  if (glm::length(forward) < 1e-6f) return s.rotation;  // straight up or down: no heading to keep
  forward = glm::normalize(forward);
  const Vec3 up(0, 1, 0);
  // Up cross forward gives +x for a forward of +z, which matches the track's own frame.
  const Vec3 right = glm::normalize(glm::cross(up, forward));
  return glm::normalize(glm::quat_cast(glm::mat3(right, up, forward)));
}

Track* TrackAnchor::TrackToUse() const {
  if (Track* chosen = track.get()) return chosen;
  for (const auto& candidate : object().scene().objects()) {
    if (Track* found = candidate->GetComponent<Track>()) return found;
  }
  return nullptr;
}

bool TrackAnchor::Place() {
  const Track* path = TrackToUse();
  if (!path) {
    LogWarning("TrackAnchor on \"" + object().name() + "\": no track to stand on; the object stays where it is");
    return false;
  }
  const float length = path->length();
  // On a track of length 200, a distance of -10 becomes 190, so percent 0.95.
  float along = distance < 0 ? length + distance : distance;
  if (!std::isfinite(along)) along = 0;
  const TrackSample s = path->Evaluate(length > 0 ? std::clamp(along / length, 0.0f, 1.0f) : 0.0f);
  const Vec3 off(std::isfinite(offset) ? offset : 0.0f, std::isfinite(height) ? height : 0.0f, 0.0f);
  const Quat frame = upright ? LevelFrame(s) : s.rotation;
  // The shift uses the full track frame even when upright is set, so height still follows the
  // slope's up; only the object's turning is levelled.
  transform().SetPositionAndRotation(s.position + s.rotation * off, glm::normalize(frame * rotation));
  return true;
}

void TrackAnchor::OnCreated() { Place(); }

// An anchor without a track logs its warning and the loop goes on.
void PlaceAnchoredObjects(const Scene& scene) {
  for (const auto& object : scene.objects()) {
    for (TrackAnchor* anchor : object->GetComponents<TrackAnchor>()) anchor->Place();
  }
}

void RegisterTrackAnchorType(TypeRegistry& registry) {
  registry.Add(DescribeComponent<TrackAnchor>(
      "TrackAnchor", Field("track", &TrackAnchor::track), Field("distance", &TrackAnchor::distance),
      Field("offset", &TrackAnchor::offset), Field("height", &TrackAnchor::height),
      Field("rotation", &TrackAnchor::rotation), Field("upright", &TrackAnchor::upright)));
}

}  // namespace engine
