#pragma once
// Puts its object on a track when the object is created: at a distance along the
// track, shifted sideways and up in the track's frame there, turned with the track.
// Content places pickups, obstacles and the finish by where they lie on the track
// instead of by world coordinates, so a level's layout follows its curves and hills.
//
// Place it as the FIRST component of its object: behaviours are created in component
// order, and the object's own behaviours then see the placed position when they are
// created. (Objects created earlier in the scene see the position only from their
// first frame on.) A hidden object is placed when it is first shown.
#include <string_view>

#include "engine/base/MathUtil.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {

class Track;
class TypeRegistry;
struct TrackSample;

// The track's frame at `s` turned about world up only: forward kept level, up is world up.
Quat LevelFrame(const TrackSample& s);

class TrackAnchor : public Behaviour {
 public:
  // The track to stand on; empty: the first track of the object's scene.
  Ref<Track> track;
  // World units along the track from its first point; a negative distance counts
  // back from the last point (-10: ten units before the end). Clamped to the track.
  float distance = 0;
  // Sideways (positive: right when looking along the track) and up, in the track's frame.
  float offset = 0;
  float height = 0;
  // The object's rotation relative to the track's frame (Euler degrees in content).
  Quat rotation = kIdentityRotation;
  // Turns with the track's heading only and stays level (world up), for things that
  // must not tilt on a slope; otherwise the object takes the track's full frame.
  bool upright = false;

  // Places the object now; false (and nothing moves) when there is no track.
  bool Place();
  // The track Place uses: `track`, else the first one of the object's scene.
  [[nodiscard]] Track* TrackToUse() const;

  [[nodiscard]] std::string_view TypeName() const override { return "TrackAnchor"; }

 protected:
  void OnCreated() override;
};

// Registers TrackAnchor ("track", "distance", "offset", "height", "rotation", "upright").
void RegisterTrackAnchorType(TypeRegistry& registry);

}  // namespace engine
