#pragma once
// Virtual cameras: placements the real camera can take. Every shown, enabled virtual
// camera offers a view; a CameraBrain on the real camera's object takes the view of
// the one with the highest priority (among equals, the one enabled last) and blends
// over to a new one when the order changes. The brains run in the camera phase of the
// frame, after late update and trigger detection, so they see where everything ended.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/base/MathUtil.h"
#include "engine/reflect/EnumValues.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Ease.h"

namespace engine {

class Camera;
class PerlinNoise;
class TypeRegistry;

// What a camera sees from: eye position, rotation (local z forward, y up), field of view.
struct CameraView {
  Vec3 position{0.0f};
  Quat rotation = kIdentityRotation;
  float fieldOfView = 60;
};
CameraView BlendViews(const CameraView& from, const CameraView& to, float weight);

// The pose a camera step last gave an object and the object's placement stamp just
// after. While neither has changed, placing the object again would give it the same
// local values, so Place skips it (world to local is worked out from values that have
// not changed). A copy starts with nothing kept.
class KeptPlacement {
 public:
  KeptPlacement() = default;
  KeptPlacement(const KeptPlacement&) {}
  KeptPlacement& operator=(const KeptPlacement&) {
    placed_ = false;
    return *this;
  }
  void Place(Transform& transform, Vec3 position, Quat rotation);

 private:
  Vec3 position_{0.0f};
  Quat rotation_ = kIdentityRotation;
  std::uint64_t stamp_ = 0;
  bool placed_ = false;
};

enum class FollowSpace : std::int32_t {
  World = 0,   // followOffset is a world vector
  Target = 1,  // followOffset is in the follow target's frame (turns with it)
};
template <>
struct EnumValues<FollowSpace> {
  static constexpr EnumValue values[] = {{0, "World"}, {1, "Target"}};
};

class VirtualCamera : public Behaviour {
 public:
  std::int32_t priority = 10;
  // With a follow target the camera sits at the target plus followOffset; without one
  // it stays where its object is.
  Ref<Transform> follow;
  Vec3 followOffset{0.0f, 5.0f, -10.0f};
  FollowSpace followSpace = FollowSpace::Target;
  // With a look-at target the camera turns to it (plus lookAtOffset, world); without
  // one it keeps its object's rotation.
  Ref<Transform> lookAt;
  Vec3 lookAtOffset{0.0f};
  float fieldOfView = 60;  // vertical, degrees

  // Places the camera's object by its targets and returns its view, with the shake of
  // its PerlinNoise (if any) added; the shake never moves the object itself.
  CameraView UpdateView(float deltaSeconds);
  // The latest view UpdateView gave.
  [[nodiscard]] const CameraView& view() const { return view_; }

  [[nodiscard]] std::string_view TypeName() const override { return "VirtualCamera"; }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class CameraSystem;
  friend class CameraBrain;
  // The rotation looking along `lookedAlong_` (a still camera looks the same way).
  [[nodiscard]] Quat LookAlong(Vec3 direction);

  CameraView view_;
  std::uint64_t enabledOrder_ = 0;
  KeptPlacement placed_;
  Vec3 lookedAlong_{0.0f};
  Quat lookRotation_ = kIdentityRotation;
  bool looked_ = false;
};

// Drives the real Camera on its own object from the virtual cameras.
class CameraBrain : public Behaviour {
 public:
  // Seconds a blend between two virtual cameras takes (0 cuts) and its easing.
  float blendTime = 2.0f;
  Ease blendEase = Ease::InOutCubic;

  // The virtual camera that drives the view now (the blend's target while blending).
  [[nodiscard]] VirtualCamera* liveCamera() const { return live_.get(); }
  [[nodiscard]] bool isBlending() const { return blendElapsed_ < blendDuration_; }
  // The blend's eased weight of the live camera, 1 when not blending.
  [[nodiscard]] float blendWeight() const;
  // The view the brain gave its camera last.
  [[nodiscard]] const CameraView& output() const { return output_; }

  // One camera step: picks the live camera, advances the blend, places the camera.
  void UpdateBrain(const std::vector<VirtualCamera*>& cameras, float deltaSeconds);

  [[nodiscard]] std::string_view TypeName() const override { return "CameraBrain"; }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  Ref<VirtualCamera> live_;
  // The camera blended from, while it still offers a view; else the frozen view.
  Ref<VirtualCamera> previous_;
  CameraView blendFrom_;
  CameraView output_;
  float blendElapsed_ = 0;
  float blendDuration_ = 0;
  bool hasOutput_ = false;
  KeptPlacement placed_;
};

// The engine's registry of virtual cameras and brains; its Update is the camera phase.
class CameraSystem {
 public:
  void Add(VirtualCamera& camera);
  void Remove(VirtualCamera& camera);
  void Add(CameraBrain& brain);
  void Remove(CameraBrain& brain);
  // Shown, enabled virtual cameras in the order they were enabled.
  [[nodiscard]] const std::vector<VirtualCamera*>& cameras() const { return cameras_; }
  // Updates every virtual camera's view, then every brain.
  void Update(float deltaSeconds);

 private:
  std::vector<VirtualCamera*> cameras_;
  std::vector<CameraBrain*> brains_;
  std::uint64_t nextOrder_ = 1;
};

// Registers VirtualCamera, CameraBrain and PerlinNoise with their fields.
void RegisterCameraTypes(TypeRegistry& registry);

}  // namespace engine
