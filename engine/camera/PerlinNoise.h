#pragma once
// Camera shake: smooth Perlin noise added to the view of the virtual camera on the
// same object. amplitudeGain scales how far it shakes (0: not at all), frequencyGain
// how fast. The same seed gives the same shake.
#include <cstdint>
#include <string_view>

#include "engine/camera/VirtualCamera.h"

namespace engine {

class PerlinNoise : public Component {
 public:
  float amplitudeGain = 1.0f;
  float frequencyGain = 1.0f;
  // Largest offsets at gain 1: position in the camera's own frame (world units) and
  // rotation about its x, y and z axes (degrees).
  Vec3 positionAmplitude{0.0f};
  Vec3 rotationAmplitude{1.0f, 1.0f, 0.5f};
  // Noise cycles per second at gain 1.
  float frequency = 1.0f;
  std::int32_t seed = 0;

  // Moves the noise on by `deltaSeconds` and returns `view` shaken.
  CameraView Apply(const CameraView& view, float deltaSeconds);
  // The noise's own clock (advanced by frequency times frequencyGain).
  [[nodiscard]] double phase() const { return phase_; }

  [[nodiscard]] std::string_view TypeName() const override { return "PerlinNoise"; }

 private:
  double phase_ = 0;
};

}  // namespace engine
