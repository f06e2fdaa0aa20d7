#pragma once
// What a game camera that follows the runner keeps in frame. The camera sits at the
// runner plus its follow offset (turned with the runner in target space) and turns
// to the runner plus its look-at offset, which is a world vector: so where the track
// heads away from world +z the runner drifts towards the frame's side. The heading at
// which it leaves the frame is the rig's follow limit for a level's turns.
#include "engine/base/MathUtil.h"

namespace ledgerdash {

struct FollowRig {
  engine::Vec3 followOffset{0.0f};
  bool followInTargetSpace = true;
  engine::Vec3 lookAtOffset{0.0f};  // world
  float fieldOfView = 60;           // vertical, degrees
  float aspect = 1;                 // width over height of the screen
};

// Whether the sphere (world centre and radius) stands wholly inside the frame of the
// rig following a target placed at `position` turned by `rotation`.
bool FrameHoldsSphere(const FollowRig& rig, engine::Vec3 position, engine::Quat rotation, engine::Vec3 centre,
                      float radius);

// The largest heading away from world +z, in degrees, either way, up to which the rig
// keeps a sphere (centre in the target's frame, radius) in frame while the target
// stands on level ground; searched in steps of a tenth of a degree. 0 when the sphere
// is not in frame even heading along +z.
float FollowHeadingLimit(const FollowRig& rig, engine::Vec3 localCentre, float radius);

}  // namespace ledgerdash
