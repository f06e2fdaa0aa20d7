/*
 * Places cameras on scene objects and checks two answers: where a world point falls on the screen,
 * and which camera counts as the main one. The projection test moves and then turns the same eye,
 * so later expectations depend on the earlier pose. The selection test adds cameras step by step
 * and asks again after each change.
 */
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Camera;
using engine::Vec3;

class CameraTest : public testing_support::EngineFixture {};

TEST_F(CameraTest, ProjectsWorldPointsToScreenPixels) {
  engine::Object& eye = engine.world().CreateObject("Eye");
  Camera& camera = eye.AddComponent<Camera>();
  eye.transform().SetPosition({0, 0, -10});
  const engine::Screen screen{1000, 2000};

  // The screen is half as wide as it is high, so at depth 10 the half-width is 5.77 * 0.5 = 2.89
  // units, which lands on x = 1000. Pixel y grows upwards and z is the depth.
  const struct {
    Vec3 world;
    Vec3 expected;
  } cases[] = {
      {{0, 0, 0}, {500, 1000, 10}},
      // At 10 units the half-height of a 60-degree view is 10 * tan(30 degrees).
      {{0, 10 * 0.577350269f, 0}, {500, 2000, 10}},
      {{10 * 0.577350269f * 0.5f, 0, 0}, {1000, 1000, 10}},
      {{-10 * 0.577350269f * 0.5f, -10 * 0.577350269f, 0}, {0, 0, 10}},
  };
  for (const auto& c : cases) {
    const Vec3 p = camera.WorldToScreenPoint(c.world, screen);
    EXPECT_NEAR(p.x, c.expected.x, 0.05f);
    EXPECT_NEAR(p.y, c.expected.y, 0.05f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
  }

  eye.transform().SetEulerAngles({0, 90, 0});  // now looking along +x
  const Vec3 ahead = camera.WorldToScreenPoint({5, 0, -10}, screen);
  EXPECT_NEAR(ahead.x, 500, 0.05f);
  EXPECT_NEAR(ahead.z, 5, 1e-4f);
  EXPECT_LT(camera.WorldToScreenPoint({-5, 0, -10}, screen).z, 0) << "a point behind the eye has negative depth";
}

TEST_F(CameraTest, MainPrefersTheTaggedShownCamera) {
  EXPECT_EQ(Camera::Main(), nullptr);
  engine::Object& plain = engine.world().CreateObject("Plain");
  Camera& first = plain.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), &first);

  engine::Object& tagged = engine.world().CreateObject("Main");
  tagged.SetTag(std::string(Camera::kMainCameraTag));
  Camera& main = tagged.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), &main);

  // The untagged camera is the fallback again.
  tagged.SetActive(false);
  EXPECT_EQ(Camera::Main(), &first) << "a hidden camera shows nothing";
}

}  // namespace
