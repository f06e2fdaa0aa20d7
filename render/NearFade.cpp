#include "render/NearFade.h"

#include <algorithm>
#include <cmath>

#include "engine/track/Track.h"
#include "engine/visual/TrackLook.h"
#include "render/FrameScene.h"

namespace render {

namespace {

// Whether `point` lies over the ribbon of `item` (or just beside it), between its ends.
bool OverTrack(const TrackItem& item, engine::Vec3 point) {
  const auto& track = static_cast<const engine::Track&>(*item.track);
  if (track.points.size() < 2) return false;
  const float halfWidth =
      item.look ? static_cast<const engine::TrackLook*>(item.look)->width * 0.5f : engine::TrackLook().width * 0.5f;
  const engine::TrackSample sample = track.Project(point);
  const engine::Vec3 local = glm::inverse(sample.rotation) * (point - sample.position);
  return std::abs(local.x) <= halfWidth + kNearFadeSideMargin && std::abs(local.z) <= 0.5f;
}

}  // namespace

float NearFade(const CameraSetup& camera, const std::vector<TrackItem>& tracks, engine::Vec3 centre, float radius) {
  if (camera.orthographicSize > 0 || radius > kNearFadeMaxRadius) return 1.0f;
  // Ahead of the camera over the ground, whatever the height: all of the runner stands
  // as far ahead as its feet.
  engine::Vec3 ahead = camera.rotation * engine::Vec3(0, 0, 1);
  ahead.y = 0;
  if (glm::length(ahead) < 1e-3f) return 1.0f;  // looking straight down
  const float distance = glm::dot(centre - camera.position, glm::normalize(ahead));
  if (distance >= kNearFadeFull) return 1.0f;
  if (!std::any_of(tracks.begin(), tracks.end(), [&](const TrackItem& t) { return OverTrack(t, centre); })) return 1.0f;
  const float t = std::clamp((distance - kNearFadeGone) / (kNearFadeFull - kNearFadeGone), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);  // eased, so the fade neither starts nor ends with a jump
}

}  // namespace render
