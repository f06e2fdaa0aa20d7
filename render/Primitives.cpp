/*
 * Builds the unit shapes as vertex and index lists without touching the graphics library. Round
 * shapes come from turning a profile about the y axis with Revolve; flat ends and discs come from
 * Cap, and flat faces from AddQuad. Append joins the pieces into one mesh. Each builder keeps the
 * same winding, outward along the normals, which the renderer's face culling relies on.
 */
#include "render/Primitives.h"

#include <cmath>

namespace render {

namespace {

constexpr float kPi = 3.14159265358979f;

// A surface of revolution about y from a profile of (radius, height, normal) points,
// bottom to top. Consecutive profile points form bands; a point with radius 0 is a pole.
struct ProfilePoint {
  float radius;
  float y;
  Vec2 normal;  // (outward, up) in the profile plane
};

MeshData Revolve(const std::vector<ProfilePoint>& profile, int segments) {
  MeshData mesh;
  // One column more than segments: the last repeats the first at a full turn. 24 segments give 25
  // vertices per profile point.
  const auto columns = static_cast<std::uint32_t>(segments + 1);
  for (const ProfilePoint& p : profile) {
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float cx = std::cos(a);
      const float sz = std::sin(a);
      Vertex v;
      v.position = {p.radius * cx, p.y, p.radius * sz};
      v.normal = glm::normalize(Vec3(p.normal.x * cx, p.normal.y, p.normal.x * sz));
      mesh.vertices.push_back(v);
    }
  }
  for (std::uint32_t r = 0; r + 1 < profile.size(); ++r) {
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
      const std::uint32_t a = r * columns + s;
      const std::uint32_t b = a + 1;
      const std::uint32_t c = a + columns;
      const std::uint32_t d = c + 1;
      // Angle grows from +x towards +z; going up the profile, (a, c, b) faces out.
      if (profile[r].radius > 0) mesh.indices.insert(mesh.indices.end(), {a, c, b});
      // At a pole the vertices of a row coincide, so one triangle of each cell would have no area.
      // The tests leave that one out and keep the other.
      if (profile[r + 1].radius > 0) mesh.indices.insert(mesh.indices.end(), {b, c, d});
    }
  }
  return mesh;
}

// Vertex 0 is the centre and the rim follows from 1. The rim angle runs from +x to +z, which is
// clockwise seen from above, so an upward cap takes its rim points in reverse.
MeshData Cap(float y, float radius, bool up, int segments) {
  MeshData mesh;
  const Vec3 normal(0, up ? 1.0f : -1.0f, 0);
  mesh.vertices.push_back({Vec3(0, y, 0), normal, Vec4(1.0f)});
  for (int s = 0; s <= segments; ++s) {
    const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
    mesh.vertices.push_back({Vec3(radius * std::cos(a), y, radius * std::sin(a)), normal, Vec4(1.0f)});
  }
  for (std::uint32_t s = 1; s <= static_cast<std::uint32_t>(segments); ++s) {
    if (up) {
      mesh.indices.insert(mesh.indices.end(), {0u, s + 1, s});
    } else {
      mesh.indices.insert(mesh.indices.end(), {0u, s, s + 1});
    }
  }
  return mesh;
}

}  // namespace

void MeshData::Append(const MeshData& other) {
  // Taken before the insert, while it still is the index of the first appended vertex. A
  // 24-segment cylinder side has 50 vertices, so its first cap's centre becomes 50.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  indices.reserve(indices.size() + other.indices.size());
  for (std::uint32_t i : other.indices) indices.push_back(base + i);
}

void MeshData::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Vec4 color) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  for (const Vec3& p : {a, b, c, d}) vertices.push_back({p, normal, color});
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshData BuildBox() {
  MeshData mesh;
  const Vec4 white(1.0f);
  const float h = 0.5f;
  // For each face: its normal and two axes u, v with u x v = normal.
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // For n = +x, u is +y and v is +z. The faces share no vertices, so each keeps its own flat
    // normal.
    const Vec3 v = glm::cross(n, u);  // so that u x v = n
    const Vec3 c = n * h;
    mesh.AddQuad(c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h, n, white);
  }
  return mesh;
}

MeshData BuildSphere(int segments, int rings) {
  std::vector<ProfilePoint> profile;
  for (int r = 0; r <= rings; ++r) {
    const float phi = -kPi / 2 + kPi * static_cast<float>(r) / static_cast<float>(rings);
    const Vec2 n(std::cos(phi), std::sin(phi));
    // The pole radius is set to exactly 0, since the cosine of a rounded quarter turn may come out
    // slightly above it and Revolve tests for radius > 0.
    profile.push_back({r == 0 || r == rings ? 0.0f : 0.5f * n.x, 0.5f * n.y, n});
  }
  return Revolve(profile, segments);
}

MeshData BuildCylinder(int segments) {
  // The side has two profile points with level normals. The caps bring their own rim vertices, so
  // the shading breaks sharply at the edge.
  MeshData mesh = Revolve({{0.5f, -1.0f, {1, 0}}, {0.5f, 1.0f, {1, 0}}}, segments);
  mesh.Append(Cap(1.0f, 0.5f, true, segments));
  mesh.Append(Cap(-1.0f, 0.5f, false, segments));
  return mesh;
}

MeshData BuildCapsule(int segments, int ringsPerCap) {
  std::vector<ProfilePoint> profile;
  for (int r = 0; r <= ringsPerCap; ++r) {  // bottom hemisphere, centre y -0.5
    const float phi = -kPi / 2 + (kPi / 2) * static_cast<float>(r) / static_cast<float>(ringsPerCap);
    const Vec2 n(std::cos(phi), std::sin(phi));
    profile.push_back({r == 0 ? 0.0f : 0.5f * n.x, -0.5f + 0.5f * n.y, n});
  }
  // Both hemispheres include their equator, at y -0.5 and +0.5 with the same level normal. The
  // band Revolve puts between them is the straight side.
  for (int r = 0; r <= ringsPerCap; ++r) {  // top hemisphere, centre y +0.5
    const float phi = (kPi / 2) * static_cast<float>(r) / static_cast<float>(ringsPerCap);
    const Vec2 n(std::cos(phi), std::sin(phi));
    profile.push_back({r == ringsPerCap ? 0.0f : 0.5f * n.x, 0.5f + 0.5f * n.y, n});
  }
  return Revolve(profile, segments);
}

MeshData BuildPlane() {
  MeshData mesh;
  const float h = 5.0f;
  // Counter-clockwise seen from above: x then -z... u = z, v = x gives u x v = +y.
  mesh.AddQuad({-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0}, Vec4(1.0f));
  return mesh;
}

MeshData BuildDisc(int segments) { return Cap(0.0f, 1.0f, true, segments); }

MeshData BuildPrimitive(engine::PrimitiveShape shape) {
  switch (shape) {
    case engine::PrimitiveShape::Box: return BuildBox();
    case engine::PrimitiveShape::Sphere: return BuildSphere();
    case engine::PrimitiveShape::Cylinder: return BuildCylinder();
    case engine::PrimitiveShape::Capsule: return BuildCapsule();
    case engine::PrimitiveShape::Plane: return BuildPlane();
  }
  // Reached for a value outside the listed shapes, which is shown as a box.
  return BuildBox();
}

}  // namespace render
