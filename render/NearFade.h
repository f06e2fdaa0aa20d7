#pragma once
// Level objects the runner has passed fade out as they near the camera, so that a
// gate or a debt box just behind the runner leaves the picture instead of filling a
// lower corner. The rule reads only what the camera sees: how deep the object's centre
// lies ahead of the camera over the ground, and whether it stands over a track (scenery to the sides, the
// track itself, the ground and anything beyond a track's ends keep their colour).
#include <vector>

#include "engine/base/MathUtil.h"

namespace render {

struct CameraSetup;
struct TrackItem;

// Distances ahead of the camera over the ground (along its view turned level) between
// which a level object fades: whole from kNearFadeFull on (the game camera follows six
// units behind the runner), gone at kNearFadeGone and nearer.
inline constexpr float kNearFadeFull = 5.25f;
inline constexpr float kNearFadeGone = 3.25f;
// Bigger than this (a bounding radius) is ground, not a level object: the grass and
// water planes, the stairs' steps the runner climbs and its shadow lies on.
inline constexpr float kNearFadeMaxRadius = 2.5f;
// How far beside a track's edge an object still counts as over it (a gate's posts).
inline constexpr float kNearFadeSideMargin = 1.0f;

// The share of an object's opacity left for a mesh at `centre` of bounding `radius`: 1
// far enough from the camera, off every track, too big or under an orthographic
// camera; down to 0 near the camera.
float NearFade(const CameraSetup& camera, const std::vector<TrackItem>& tracks, engine::Vec3 centre, float radius);

}  // namespace render
