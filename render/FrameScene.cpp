#include "render/FrameScene.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/camera/Camera.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "engine/visual/BlobShadow.h"
#include "engine/visual/TrackLook.h"
#include "render/NearFade.h"
#include "render/ViewCulling.h"

namespace render {

namespace {

// Together with the polygon offset of the shadow pass, this keeps the disc from flickering against
// the surface under it.
constexpr float kShadowLift = 0.03f;  // above the ground it lies on

struct ShadowSource {
  const engine::Object* object;
  const engine::BlobShadow* shadow;
};

// A box or plane a shadow may lie on, with what the search needs of it worked out once
// per frame: the shadows are many and most surfaces are far from each of them.
struct Surface {
  std::size_t mesh;
  Vec3 centre;
  float radius;  // holds the whole shape
  Mat4 inverse;
};

// The top of a box or plane under `point`, if its footprint holds the point and the
// top is not above it.
std::optional<float> TopBelow(const MeshItem& mesh, const Mat4& inverse, Vec3 point) {
  // Working in local space turns any placement into the unit shape: a box spans -0.5 to 0.5, a
  // plane -5 to 5 at height 0, as BuildBox and BuildPlane make them.
  const Vec3 local = Vec3(inverse * Vec4(point, 1.0f));
  float half = 0.5f;
  float topY = 0.5f;
  if (mesh.shape == engine::PrimitiveShape::Plane) {
    half = 5.0f;
    topY = 0.0f;
  } else if (mesh.shape != engine::PrimitiveShape::Box) {
    return std::nullopt;
  }
  // The slack of 0.01 is in local units, so it grows with the shape's scale; the world-space test
  // below bounds it again.
  if (std::abs(local.x) > half || std::abs(local.z) > half || local.y < topY - 0.01f) return std::nullopt;
  const Vec3 top = Vec3(mesh.model * Vec4(local.x, topY, local.z, 1.0f));
  // Also rejects a shape turned upside down, whose local top lies above a point that passed the
  // local test.
  if (top.y > point.y + 0.05f) return std::nullopt;
  return top.y;
}

// The track's surface under `point`, if the point is over the ribbon and not below it.
std::optional<float> TrackBelow(const TrackItem& item, Vec3 point) {
  const auto& track = static_cast<const engine::Track&>(*item.track);
  if (track.points.size() < 2) return std::nullopt;
  const float halfWidth =
      item.look ? static_cast<const engine::TrackLook*>(item.look)->width * 0.5f : engine::TrackLook().width * 0.5f;
  const engine::TrackSample sample = track.Project(point);
  const Vec3 local = glm::inverse(sample.rotation) * (point - sample.position);
  if (std::abs(local.x) > halfWidth || std::abs(local.z) > 0.5f || local.y < -0.1f) return std::nullopt;
  return (sample.position + sample.right() * local.x).y;
}

// The disc of `radius` around `centre` moved and shrunk to lie on the top of the box or
// plane `mesh`: a step's top is shallower than a shadow, whose front would go into
// the next step and whose back would hang over the one below.
void FitOnTop(const MeshItem& mesh, Vec3& centre, float& radius) {
  const float half = mesh.shape == engine::PrimitiveShape::Plane ? 5.0f : 0.5f;
  const Vec3 origin(mesh.model[3]);
  for (int axis : {0, 2}) {
    const Vec3 column(mesh.model[axis]);
    const float length = glm::length(column);
    if (length < 1e-6f) return;
    const Vec3 along = column / length;
    const float extent = half * length;  // world units from the middle to the edge
    radius = std::min(radius, extent);
    const float offset = glm::dot(centre - origin, along);
    const float limit = extent - radius;
    centre += (std::clamp(offset, -limit, limit) - offset) * along;
  }
}

// Whether the rim of the disc lies on other ground than its centre: a step up or down
// (a thin tile on the track, a few hundredths above it, is no step).
template <typename GroundUnder>
bool CrossesStep(const GroundUnder& groundUnder, const engine::Object* self, Vec3 centre, float radius, float ground) {
  constexpr float kStep = 0.1f;
  constexpr float kReach = 0.5f;  // how far above the disc a step up is looked for (below the body)
  constexpr int kRimPoints = 8;
  for (int i = 0; i < kRimPoints; ++i) {
    const float angle = 6.2831853f * static_cast<float>(i) / kRimPoints;
    const Vec3 rim(centre.x + radius * std::cos(angle), ground + kReach, centre.z + radius * std::sin(angle));
    const auto there = groundUnder(self, rim);
    if (!there.found || std::abs(there.height - ground) > kStep) return true;
  }
  return false;
}

}  // namespace

FrameScene CollectFrameScene(const engine::World& world) {
  FrameScene scene;
  const engine::Camera* mainCamera = nullptr;
  const engine::Camera* firstCamera = nullptr;
  std::vector<ShadowSource> shadows;
  std::vector<const engine::Object*> meshOwners;

  for (const auto& open : world.openScenes()) {
    for (const auto& object : open->objects()) {
      if (!object->activeInHierarchy()) continue;
      for (const auto& component : object->components()) {
        const engine::Component* c = component.get();
        if (!c->IsAlive()) continue;
        if (const auto* mesh = dynamic_cast<const engine::PrimitiveMesh*>(c)) {
          scene.meshes.push_back({mesh->shape.shape, object->transform().localToWorld(),
                                  Vec4(mesh->color.r, mesh->color.g, mesh->color.b, mesh->color.a), mesh->unlit});
          meshOwners.push_back(object.get());
        } else if (const auto* shadow = dynamic_cast<const engine::BlobShadow*>(c)) {
          shadows.push_back({object.get(), shadow});
        } else if (const auto* emitter = dynamic_cast<const engine::ParticleEmitter*>(c)) {
          if (!emitter->enabled()) continue;
          for (const engine::Particle& p : emitter->particles()) {
            const float fade = p.Fade();
            scene.particles.push_back({p.position, p.size * (0.6f + 0.4f * fade), p.angle,
                                       Vec4(p.color.r, p.color.g, p.color.b, p.color.a * fade), emitter->look.look});
          }
        } else if (const auto* camera = dynamic_cast<const engine::Camera*>(c)) {
          if (!firstCamera) firstCamera = camera;
          if (!mainCamera && object->CompareTag(engine::Camera::kMainCameraTag)) mainCamera = camera;
        } else if (dynamic_cast<const engine::Track*>(c)) {
          scene.tracks.push_back({c, nullptr});
        }
      }
    }
  }
  // A track's look sits on the same object.
  for (TrackItem& track : scene.tracks) {
    for (const auto& component : track.track->object().components()) {
      if (dynamic_cast<const engine::TrackLook*>(component.get())) track.look = component.get();
    }
  }

  if (const engine::Camera* camera = mainCamera ? mainCamera : firstCamera) {
    scene.camera.found = true;
    scene.camera.position = camera->transform().position();
    scene.camera.rotation = camera->transform().rotation();
    scene.camera.fieldOfView = camera->fieldOfView;
    scene.camera.nearClip = camera->nearClipPlane;
    scene.camera.farClip = camera->farClipPlane;
    scene.camera.orthographicSize = camera->orthographicSize;
  }
  // Level objects the runner has passed fade out near the camera, each mesh by where
  // its parent stands when that is close by, so that the parts of one gate or box fade
  // together.
  for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
    MeshItem& m = scene.meshes[i];
    const float radius = BoundingRadius(m.shape, m.model);
    Vec3 anchor(m.model[3]);
    if (const engine::Transform* parent = meshOwners[i]->transform().parent()) {
      if (glm::distance(parent->position(), anchor) <= kNearFadeMaxRadius) anchor = parent->position();
    }
    m.color.a *= NearFade(scene.camera, scene.tracks, anchor, radius);
  }

  std::vector<Surface> surfaces;
  if (!shadows.empty()) {
    for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
      const MeshItem& m = scene.meshes[i];
      if (m.shape != engine::PrimitiveShape::Box && m.shape != engine::PrimitiveShape::Plane) continue;
      surfaces.push_back({i, Vec3(m.model[3]), BoundingRadius(m.shape, m.model), glm::inverse(m.model)});
    }
  }
  // The highest surface under `point` (not the shadow's own object), and the box or
  // plane it is the top of (none for a track or nothing).
  struct Ground {
    float height = 0;
    bool found = false;
    const MeshItem* top = nullptr;
  };
  auto groundUnder = [&](const engine::Object* self, Vec3 point) {
    Ground ground{point.y, false, nullptr};
    for (const Surface& surface : surfaces) {
      // Too far to either side to lie under the point.
      if (glm::length(glm::vec2(point.x - surface.centre.x, point.z - surface.centre.z)) > surface.radius) continue;
      const engine::Object* owner = meshOwners[surface.mesh];
      if (owner == self || owner->transform().IsChildOf(self->transform())) continue;
      if (const auto top = TopBelow(scene.meshes[surface.mesh], surface.inverse, point)) {
        if (!ground.found || *top > ground.height) ground = {*top, true, &scene.meshes[surface.mesh]};
      }
    }
    for (const TrackItem& track : scene.tracks) {
      if (const auto top = TrackBelow(track, point)) {
        if (!ground.found || *top > ground.height) ground = {*top, true, nullptr};
      }
    }
    return ground;
  };
  for (const ShadowSource& source : shadows) {
    const Vec3 at = source.object->transform().position();
    const Ground under = groundUnder(source.object, at);
    const float ground = under.found ? under.height : at.y;
    const float height = std::max(0.0f, at.y - ground);
    const float fade =
        source.shadow->fadeHeight > 0 ? std::clamp(1.0f - height / source.shadow->fadeHeight, 0.0f, 1.0f) : 1.0f;
    if (fade <= 0) continue;
    const Vec3 scale = source.object->transform().lossyScale();
    float size = source.shadow->radius * std::max(std::abs(scale.x), std::abs(scale.z)) * (0.6f + 0.4f * fade);
    Vec3 centre(at.x, ground + kShadowLift, at.z);
    if (under.top && CrossesStep(groundUnder, source.object, centre, size, ground)) FitOnTop(*under.top, centre, size);
    const float near = NearFade(scene.camera, scene.tracks, at, 0);
    if (near <= 0) continue;
    scene.shadows.push_back({centre, size, source.shadow->opacity * fade * near});
  }
  return scene;
}

}  // namespace render
