// The unit primitives: sizes, outward winding, closed surfaces.
#include <gtest/gtest.h>

#include <cmath>

#include "render/Primitives.h"

namespace {

using render::MeshData;
using render::Vec3;

// Each row drives one run of PrimitiveShapeTest. The extent is checked as both +extent and
// -extent, so a shape must be centred on the origin, and a volume of 0 skips the volume check.
struct ShapeCase {
  engine::PrimitiveShape shape;
  Vec3 extent;    // half size along each axis
  double volume;  // of the true solid; 0 for the open plane
};

// Signed volume by the divergence theorem: a closed, outward-wound surface gives the
// solid's volume; a hole or a flipped face changes it.
double SignedVolume(const MeshData& mesh) {
  double volume = 0;
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const Vec3 a = mesh.vertices[mesh.indices[i]].position;
    const Vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
    const Vec3 c = mesh.vertices[mesh.indices[i + 2]].position;
    // One term is the signed volume of the tetrahedron from the origin to the triangle. For the
    // unit box each face lies 0.5 out with area 1 and adds 1/6, so six faces give 1.
    volume += static_cast<double>(glm::dot(a, glm::cross(b, c))) / 6.0;
  }
  return volume;
}

class PrimitiveShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PrimitiveShapeTest, SizedAsDocumentedWoundOutwardAndClosed) {
  const MeshData mesh = render::BuildPrimitive(GetParam().shape);
  ASSERT_FALSE(mesh.indices.empty());
  // The bounds start inside out so that the first vertex replaces both.
  Vec3 lo(1e9f), hi(-1e9f);
  for (const auto& v : mesh.vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(hi[axis], GetParam().extent[axis], 1e-4f) << axis;
    EXPECT_NEAR(lo[axis], -GetParam().extent[axis], 1e-4f) << axis;
  }
  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    ASSERT_LT(mesh.indices[i + 2], mesh.vertices.size());
    const auto& a = mesh.vertices[mesh.indices[i]];
    const auto& b = mesh.vertices[mesh.indices[i + 1]];
    const auto& c = mesh.vertices[mesh.indices[i + 2]];
    const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    // A triangle with coinciding corners has no direction, and its zero cross product would fail
    // the strict comparison below.
    if (glm::length(face) < 1e-9f) continue;
    // Only the sign matters, so the three normals are summed without averaging.
    EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << i / 3 << " faces inwards";
  }
  if (GetParam().volume > 0) {
    // Flat facets only approximate a curved solid, hence the 3% margin: about 0.016 for the
    // sphere's 0.524.
    EXPECT_NEAR(SignedVolume(mesh), GetParam().volume, GetParam().volume * 0.03);
  }
}

constexpr double kPi = 3.14159265358979;
// The capsule is a cylinder of radius 0.5 and length 1 plus two half spheres: 0.785 + 0.524 =
// 1.309.
INSTANTIATE_TEST_SUITE_P(Shapes, PrimitiveShapeTest,
                         ::testing::Values(ShapeCase{engine::PrimitiveShape::Box, Vec3(0.5f), 1.0},
                                           ShapeCase{engine::PrimitiveShape::Sphere, Vec3(0.5f), kPi / 6},
                                           ShapeCase{engine::PrimitiveShape::Cylinder, Vec3(0.5f, 1, 0.5f),
                                                     kPi * 0.25 * 2},
                                           ShapeCase{engine::PrimitiveShape::Capsule, Vec3(0.5f, 1, 0.5f),
                                                     kPi * 0.25 + 4.0 / 3.0 * kPi * 0.125},
                                           ShapeCase{engine::PrimitiveShape::Plane, Vec3(5, 0, 5), 0}));

TEST(DiscTest, FacesUpWithTheCentreFirst) {
  const MeshData disc = render::BuildDisc(16);
  EXPECT_EQ(disc.vertices.front().position, Vec3(0.0f));
  EXPECT_EQ(disc.triangleCount(), 16u);
  for (std::size_t i = 0; i < disc.indices.size(); i += 3) {
    const Vec3 a = disc.vertices[disc.indices[i]].position;
    const Vec3 face =
        glm::cross(disc.vertices[disc.indices[i + 1]].position - a, disc.vertices[disc.indices[i + 2]].position - a);
    // A positive y means the corners run counter-clockwise seen from above.
    EXPECT_GT(face.y, 0.0f);
  }
}

}  // namespace
