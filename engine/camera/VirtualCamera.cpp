/*
 * Turns follow and look-at targets into camera views and carries the winning view to the real
 * camera. Components enter and leave the CameraSystem as they are enabled and disabled. Each
 * Update first refreshes all virtual cameras, then lets the brains choose, blend and place. Poses
 * go through KeptPlacement, which leaves an object alone when nothing has changed.
 */
#include "engine/camera/VirtualCamera.h"

#include <algorithm>

#include "engine/run/RunContext.h"
#include "engine/scene/World.h"
#include "engine/camera/Camera.h"
#include "engine/camera/PerlinNoise.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

namespace {

// A rotation looking along `forward` with the world's up kept up.
Quat LookRotation(Vec3 forward) {
  const Vec3 f = glm::normalize(forward);
  Vec3 right = glm::cross(Vec3(0, 1, 0), f);
  if (glm::length(right) < 1e-6f) right = glm::cross(Vec3(0, 0, f.y > 0 ? -1.0f : 1.0f), f);
  right = glm::normalize(right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, glm::cross(f, right), f)));
}

}  // namespace

void KeptPlacement::Place(Transform& transform, Vec3 position, Quat rotation) {
  // The stamp catches moves made by others since the last placing; the bitwise comparison catches
  // a new request, however small.
  if (placed_ && transform.placementStamp() == stamp_ && SameBits(position, position_) &&
      SameBits(rotation, rotation_)) {
    return;
  }
  transform.SetPositionAndRotation(position, rotation);
  position_ = position;
  rotation_ = rotation;
  // Read after the write, so that our own placing does not count as a change next time.
  stamp_ = transform.placementStamp();
  placed_ = true;
}

CameraView BlendViews(const CameraView& from, const CameraView& to, float weight) {
  // Keeps an easing value outside 0..1 from carrying the view past either end. Between 60 and 40
  // degrees, weight 0.25 gives 55.
  weight = std::clamp(weight, 0.0f, 1.0f);
  return {glm::mix(from.position, to.position, weight), glm::normalize(glm::slerp(from.rotation, to.rotation, weight)),
          from.fieldOfView + (to.fieldOfView - from.fieldOfView) * weight};
}

CameraView VirtualCamera::UpdateView(float deltaSeconds) {
  Transform& own = transform();
  const Transform* const followed = follow.get();
  // In Target space the offset turns with the target: for one facing world +x, (0, 5, -10) becomes
  // (-10, 5, 0), still behind it.
  const Vec3 position =
      !followed ? own.position()
                : followed->position() +
                      (followSpace == FollowSpace::Target ? followed->rotation() * followOffset : followOffset);
  Vec3 direction(0.0f);
  const Transform* const looked = lookAt.get();
  if (looked) direction = looked->position() + lookAtOffset - position;
  // Aimed from the new position, not the object's old one. A target practically at the eye gives
  // no direction to normalize, so the object's rotation stays.
  const Quat rotation = looked && glm::length(direction) > 1e-6f ? LookAlong(direction) : own.rotation();
  placed_.Place(own, position, rotation);
  view_ = {position, rotation, fieldOfView};
  // Shake is added after placing and only to the view. Otherwise a camera without targets would
  // read its shaken pose back next frame and drift.
  if (auto* noise = GetComponent<PerlinNoise>()) view_ = noise->Apply(view_, deltaSeconds);
  return view_;
}

Quat VirtualCamera::LookAlong(Vec3 direction) {
  // The flag covers the first call, when lookedAlong_ holds no real direction yet. Callers must
  // pass a direction of non-zero length.
  if (!looked_ || !SameBits(direction, lookedAlong_)) {
    lookRotation_ = LookRotation(direction);
    lookedAlong_ = direction;
    looked_ = true;
  }
  return lookRotation_;
}

void VirtualCamera::OnEnabled() { object().world().context().cameras().Add(*this); }

void VirtualCamera::OnDisabled() { object().world().context().cameras().Remove(*this); }

float CameraBrain::blendWeight() const {
  // Also keeps a cut, whose duration is 0, away from the division below.
  if (!isBlending()) return 1.0f;
  return Evaluate(blendEase, blendElapsed_ / blendDuration_);
}

void CameraBrain::UpdateBrain(const std::vector<VirtualCamera*>& cameras, float deltaSeconds) {
  // The highest priority; among equals the one enabled last.
  VirtualCamera* best = nullptr;
  for (VirtualCamera* camera : cameras) {
    if (!best || camera->priority > best->priority ||
        (camera->priority == best->priority && camera->enabledOrder_ > best->enabledOrder_)) {
      best = camera;
    }
  }
  if (!best) {
    // The last output is kept, so a camera that turns up later blends from it instead of cutting.
    live_ = nullptr;
    return;
  }
  if (best != live_.get()) {
    if (hasOutput_ && blendTime > 0) {
      // From where the view is now; a blend interrupted halfway starts from its mix.
      previous_ = isBlending() ? nullptr : live_;
      blendFrom_ = output_;
      // Time is added only from the next step on, so the blend begins exactly at the old view.
      blendElapsed_ = 0;
      blendDuration_ = blendTime;
    } else {
      previous_ = nullptr;
      blendElapsed_ = 0;
      blendDuration_ = 0;
    }
    live_ = best;
  } else if (isBlending()) {
    blendElapsed_ += std::max(deltaSeconds, 0.0f);
    // Frame times summed in float fall a hair short of the blend time.
    if (blendElapsed_ > blendDuration_ - 1e-4f) blendElapsed_ = blendDuration_;
  }

  if (isBlending()) {
    const VirtualCamera* from = previous_.get();
    // A moving outgoing camera keeps moving during the blend. Once it is disabled, its last view
    // stays in blendFrom_ as a fixed start.
    if (from && from->isActiveAndEnabled()) blendFrom_ = from->view();
    output_ = BlendViews(blendFrom_, best->view(), blendWeight());
  } else {
    output_ = best->view();
  }
  hasOutput_ = true;
  placed_.Place(transform(), output_.position, output_.rotation);
  if (auto* camera = GetComponent<Camera>()) camera->fieldOfView = output_.fieldOfView;
}

void CameraBrain::OnEnabled() { object().world().context().cameras().Add(*this); }

void CameraBrain::OnDisabled() {
  object().world().context().cameras().Remove(*this);
  // Shown again, it takes the view at once.
  live_ = nullptr;
  previous_ = nullptr;
  hasOutput_ = false;
  blendElapsed_ = blendDuration_ = 0;
}

void CameraSystem::Add(VirtualCamera& camera) {
  // Numbers only grow, so the larger one was enabled later; UpdateBrain breaks priority ties with
  // this.
  camera.enabledOrder_ = nextOrder_++;
  if (std::find(cameras_.begin(), cameras_.end(), &camera) == cameras_.end()) cameras_.push_back(&camera);
}

void CameraSystem::Remove(VirtualCamera& camera) { std::erase(cameras_, &camera); }

void CameraSystem::Add(CameraBrain& brain) {
  if (std::find(brains_.begin(), brains_.end(), &brain) == brains_.end()) brains_.push_back(&brain);
}

void CameraSystem::Remove(CameraBrain& brain) { std::erase(brains_, &brain); }

void CameraSystem::Update(float deltaSeconds) {
  // Every view must be fresh before a brain runs, since it may read both the live and the outgoing
  // camera.
  for (VirtualCamera* camera : cameras_) camera->UpdateView(deltaSeconds);
  for (CameraBrain* brain : brains_) brain->UpdateBrain(cameras_, deltaSeconds);
}

void RegisterCameraTypes(TypeRegistry& registry) {
  registry.Add(DescribeComponent<VirtualCamera>(
      "VirtualCamera", Field("priority", &VirtualCamera::priority), Field("follow", &VirtualCamera::follow),
      Field("followOffset", &VirtualCamera::followOffset), Field("followSpace", &VirtualCamera::followSpace),
      Field("lookAt", &VirtualCamera::lookAt), Field("lookAtOffset", &VirtualCamera::lookAtOffset),
      Field("fieldOfView", &VirtualCamera::fieldOfView)));
  registry.Add(DescribeComponent<CameraBrain>("CameraBrain", Field("blendTime", &CameraBrain::blendTime),
                                              Field("blendEase", &CameraBrain::blendEase)));
  registry.Add(DescribeComponent<PerlinNoise>(
      "PerlinNoise", Field("amplitudeGain", &PerlinNoise::amplitudeGain),
      Field("frequencyGain", &PerlinNoise::frequencyGain), Field("positionAmplitude", &PerlinNoise::positionAmplitude),
      Field("rotationAmplitude", &PerlinNoise::rotationAmplitude), Field("frequency", &PerlinNoise::frequency),
      Field("seed", &PerlinNoise::seed)));
}

}  // namespace engine
