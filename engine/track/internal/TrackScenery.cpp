/*
 * Fills a track's sides by cloning inactive children at regular distances. OnCreated resolves the
 * track, gathers the prototypes, then walks the clamped range, sampling the curve once per step
 * and drawing from a local seeded generator.
 */
#include "engine/track/internal/TrackScenery.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Random.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "engine/track/internal/TrackAnchor.h"

namespace engine {

void TrackScenery::OnCreated() {
  const Track* path = track.get();
  if (!path) {
    for (const auto& candidate : object().scene().objects()) {
      if ((path = candidate->GetComponent<Track>())) break;
    }
  }
  // Gathered before any cloning, because the copies become children of this same transform.
  std::vector<const Object*> prototypes;
  for (const Transform* child : transform().children()) {
    if (!child->object().activeSelf()) prototypes.push_back(&child->object());
  }
  // Written as a negation so that a NaN spacing also stops here; the lower bound limits how many
  // copies a track can get.
  if (!path || prototypes.empty() || !(spacing > 0.5f)) return;
  const float length = path->length();
  const float from = std::clamp(startDistance < 0 ? length + startDistance : startDistance, 0.0f, length);
  // With length 200, the default -30 ends the row at 170; on a track shorter than 30 it clamps to
  // 0.
  const float to = std::clamp(endDistance < 0 ? length + endDistance : endDistance, 0.0f, length);
  Random random(seed);
  World& world = object().scene().world();
  const float lo = std::min(minOffset, maxOffset);
  const float hi = std::max(minOffset, maxOffset);
  int side = 1;
  // Starts on the right (+x) and flips each step. If from lies beyond to, nothing is placed.
  for (float along = from; along <= to; along += spacing, side = -side) {
    const TrackSample s = path->Evaluate(length > 0 ? along / length : 0.0f);
    const Quat heading = LevelFrame(s);
    // Each copy draws offset, prototype, then yaw; reordering these draws changes the layout a
    // seed gives.
    Vec3 at = s.position + heading * Vec3(static_cast<float>(side) * random.Range(lo, hi), 0.0f, 0.0f);
    at.y = groundHeight;
    const Object& prototype =
        *prototypes[static_cast<std::size_t>(random.Range(0, static_cast<int>(prototypes.size())))];
    Object& copy = world.Instantiate(prototype, &transform());
    copy.transform().SetPositionAndRotation(at, heading * QuatFromEuler(Vec3(0, random.Range(-25.0f, 25.0f), 0)));
    // The copy is switched on only once it stands in its final place.
    copy.SetActive(true);
    ++placed_;
  }
}

void RegisterTrackSceneryType(TypeRegistry& registry) {
  registry.Add(DescribeComponent<TrackScenery>(
      "TrackScenery", Field("track", &TrackScenery::track), Field("spacing", &TrackScenery::spacing),
      Field("startDistance", &TrackScenery::startDistance), Field("endDistance", &TrackScenery::endDistance),
      Field("minOffset", &TrackScenery::minOffset), Field("maxOffset", &TrackScenery::maxOffset),
      Field("groundHeight", &TrackScenery::groundHeight), Field("seed", &TrackScenery::seed)));
}

}  // namespace engine
