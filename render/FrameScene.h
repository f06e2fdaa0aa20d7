#pragma once
// What one frame shows, read from the world without changing it: the camera's view,
// the meshes with their placements and colours, the blob shadows on the ground
// below their objects, the particles, and the tracks to draw as ribbons. Collecting
// needs no graphics context, so it is tested headless.
#include <vector>

#include "engine/base/MathUtil.h"
#include "engine/visual/ParticleEmitter.h"
#include "engine/visual/PrimitiveMesh.h"
#include "render/MeshData.h"

namespace engine {
class World;
class Object;
class Component;
}  // namespace engine

namespace render {

using engine::Mat4;
using engine::Quat;

struct CameraSetup {
  bool found = false;  // false: no shown camera; a default view is used
  Vec3 position{0.0f, 5.0f, -6.0f};
  Quat rotation = engine::QuatFromEuler(Vec3(25, 0, 0));
  float fieldOfView = 60;
  float nearClip = 0.3f;
  float farClip = 1000;
  float orthographicSize = 0;  // above 0: orthographic, no fog
};

struct MeshItem {
  engine::PrimitiveShape shape = engine::PrimitiveShape::Box;
  Mat4 model{1.0f};
  Vec4 color{1.0f};
  bool unlit = false;
};

struct ShadowItem {
  Vec3 center{0.0f};  // on the ground
  float radius = 0.5f;
  float opacity = 0.35f;  // after fading with height
};

struct ParticleItem {
  Vec3 position{0.0f};
  float size = 0.2f;
  float angle = 0;
  Vec4 color{1.0f};
  engine::ParticleLook look = engine::ParticleLook::Square;
};

// A track to draw, by the component that holds it (the renderer keeps its ribbon).
struct TrackItem {
  const engine::Component* track = nullptr;
  const engine::Component* look = nullptr;  // its TrackLook, or null for the default
};

struct FrameScene {
  CameraSetup camera;
  std::vector<MeshItem> meshes;
  std::vector<ShadowItem> shadows;
  std::vector<ParticleItem> particles;
  std::vector<TrackItem> tracks;
};

// Everything shown in the world's open scenes. A shadow lies on the highest surface
// below its object: a track's ribbon, the top of a box or plane (not the object's own
// parts); else at the object's own height.
FrameScene CollectFrameScene(const engine::World& world);

}  // namespace render
