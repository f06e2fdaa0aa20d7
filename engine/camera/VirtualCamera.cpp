#include "engine/camera/VirtualCamera.h"

#include "engine/Engine.h"
#include "engine/camera/Camera.h"
#include "engine/camera/PerlinNoise.h"
#include "engine/content/TypeRegistry.h"

namespace engine {

CameraView BlendViews(const CameraView& from, const CameraView& /*to*/, float /*weight*/) { return from; }

CameraView VirtualCamera::UpdateView(float /*deltaSeconds*/) { return view_; }
void VirtualCamera::OnEnabled() {}
void VirtualCamera::OnDisabled() {}

float CameraBrain::blendWeight() const { return 1.0f; }
void CameraBrain::UpdateBrain(const std::vector<VirtualCamera*>& /*cameras*/, float /*deltaSeconds*/) {}
void CameraBrain::OnEnabled() {}
void CameraBrain::OnDisabled() {}

void CameraSystem::Add(VirtualCamera& /*camera*/) {}
void CameraSystem::Remove(VirtualCamera& /*camera*/) {}
void CameraSystem::Add(CameraBrain& /*brain*/) {}
void CameraSystem::Remove(CameraBrain& /*brain*/) {}
void CameraSystem::Update(float /*deltaSeconds*/) {}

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
