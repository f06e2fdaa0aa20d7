#pragma once
// Triangle meshes on the CPU side: what the renderer uploads. Triangles wind so that
// cross(b - a, c - a) points out of the solid, along the vertex normals.
#include <cstdint>
#include <vector>

#include "engine/base/MathUtil.h"

namespace render {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

struct Vertex {
  Vec3 position{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  Vec4 color{1.0f};  // multiplied with the material colour
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle

  [[nodiscard]] std::size_t triangleCount() const { return indices.size() / 3; }
  // Appends `other`, its indices moved past this mesh's vertices.
  void Append(const MeshData& other);
  // Adds a quad a-b-c-d (counter-clockwise seen from where `normal` points).
  void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Vec4 color);
};

}  // namespace render
