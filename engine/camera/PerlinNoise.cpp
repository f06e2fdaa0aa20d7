#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include "engine/camera/PerlinNoise.h"

namespace engine {

CameraView PerlinNoise::Apply(const CameraView& view, float /*deltaSeconds*/) { return view; }

}  // namespace engine
