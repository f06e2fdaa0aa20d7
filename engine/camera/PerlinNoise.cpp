// The one translation unit that compiles stb_perlin.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wconversion"
#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>
#pragma GCC diagnostic pop

#include "engine/camera/PerlinNoise.h"

namespace engine {

namespace {

// Smooth noise in about -1..1 for one of the six channels at `phase`.
float Channel(double phase, int channel, std::int32_t seed) {
  // Each channel and seed reads its own line through the noise field; the lines sit
  // between lattice planes so that no channel is stuck at zero.
  const auto x = static_cast<float>(phase);
  const float y = 0.37f + 3.1f * static_cast<float>(channel);
  const float z = 0.71f + 0.618f * static_cast<float>(seed % 4096);
  return stb_perlin_noise3_seed(x, y, z, 0, 0, 0, seed);
}

}  // namespace

CameraView PerlinNoise::Apply(const CameraView& view, float deltaSeconds) {
  if (deltaSeconds > 0) phase_ += static_cast<double>(deltaSeconds) * frequency * frequencyGain;
  if (amplitudeGain == 0) return view;
  const Vec3 move(Channel(phase_, 0, seed), Channel(phase_, 1, seed), Channel(phase_, 2, seed));
  const Vec3 turn(Channel(phase_, 3, seed), Channel(phase_, 4, seed), Channel(phase_, 5, seed));
  CameraView shaken = view;
  shaken.position += view.rotation * (positionAmplitude * move * amplitudeGain);
  shaken.rotation = glm::normalize(view.rotation * QuatFromEuler(rotationAmplitude * turn * amplitudeGain));
  return shaken;
}

}  // namespace engine
