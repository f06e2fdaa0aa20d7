// Meshes wholly out of view are left out of a frame; anything that may show is kept.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "render/ViewCulling.h"

namespace {

using engine::Mat4;
using engine::PrimitiveShape;
using engine::Vec3;

// A camera at the origin looking down -z (the renderer's view space), 60 degrees, 9:16.
const Mat4 kViewProj = glm::perspective(glm::radians(60.0f), 9.0f / 16.0f, 0.3f, 200.0f);

struct SphereCase {
  const char* what;
  Vec3 centre;
  float radius;
  bool seen;
};

class ViewVolumeTest : public ::testing::TestWithParam<SphereCase> {};

TEST_P(ViewVolumeTest, OnlySpheresWhollyOutsideAPlaneAreLeftOut) {
  const SphereCase& c = GetParam();
  EXPECT_EQ(render::ViewVolume(kViewProj).MaySee(c.centre, c.radius), c.seen) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Spheres, ViewVolumeTest,
    ::testing::Values(SphereCase{"ahead", {0, 0, -10}, 0.5f, true}, SphereCase{"behind", {0, 0, 10}, 0.5f, false},
                      SphereCase{"behind but reaching past the eye", {0, 0, 1}, 2.0f, true},
                      // The half-width at 10 units is 10 tan(30) 9/16 = 3.25.
                      SphereCase{"beside, out of the narrow portrait", {4.5f, 0, -10}, 1.0f, false},
                      SphereCase{"beside, its edge in view", {4.0f, 0, -10}, 1.0f, true},
                      SphereCase{"above, within the taller side", {0, 5.0f, -10}, 0.5f, true},
                      SphereCase{"past the far plane", {0, 0, -260}, 5.0f, false}));

TEST(BoundingRadiusTest, HoldsTheScaledAndTurnedShape) {
  // A box 6 x 1 x 1 turned a quarter about y: its corners lie sqrt(3^2 + 0.5^2 + 0.5^2) out.
  const Mat4 box = glm::scale(glm::rotate(Mat4(1.0f), glm::radians(90.0f), Vec3(0, 1, 0)), Vec3(6, 1, 1));
  EXPECT_NEAR(render::BoundingRadius(PrimitiveShape::Box, box), std::sqrt(9.0f + 0.25f + 0.25f), 1e-4f);
  // A capsule of diameter 1 reaches one unit up and down its axis.
  EXPECT_NEAR(render::BoundingRadius(PrimitiveShape::Capsule, Mat4(1.0f)), std::sqrt(0.25f + 1.0f + 0.25f), 1e-4f);
  // A plane of 10 x 10 scaled by 3 is flat: 15 across each way.
  EXPECT_NEAR(render::BoundingRadius(PrimitiveShape::Plane, glm::scale(Mat4(1.0f), Vec3(3))), std::sqrt(2.0f) * 15,
              1e-3f);
}

}  // namespace
