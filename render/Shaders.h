#pragma once
// The renderer's shader programs. Each source is written once, in the common subset
// of GLSL 3.30 core and GLSL ES 3.00; only the first lines differ (see ShaderPrefix).
#include <string>
#include <string_view>

#include "render/Gl.h"

namespace render {

enum class ShaderDialect { Desktop330, Es300 };

// "#version 330 core" for desktop, "#version 300 es" with default precisions for ES.
std::string_view ShaderPrefix(ShaderDialect dialect);

struct ShaderSource {
  std::string_view name;
  std::string_view vertex;
  std::string_view fragment;
};

// The programs: lit meshes, the sky, blob shadows, particles, the interface.
const ShaderSource& MeshShader();
const ShaderSource& SkyShader();
const ShaderSource& ShadowShader();
const ShaderSource& ParticleShader();
const ShaderSource& UiShader();

// Compiles and links; 0 with `error` holding the driver's log on failure.
GLuint BuildProgram(const ShaderSource& source, ShaderDialect dialect, std::string& error);

}  // namespace render
