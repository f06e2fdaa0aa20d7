#pragma once
// Shared pieces of the tween tests: a fresh engine with an open scene, and steps of
// exact binary fractions of a second so that loop ends fall on frame boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/scene/World.h"
#include "engine/tween/Tweens.h"
#include "tests/support/EngineFixture.h"

namespace tween_tests {

using namespace engine;

class TweenTest : public testing_support::EngineFixture {
 protected:
  TweenTest() { engine.world().CreateScene("Test"); }

  Object& Make(const std::string& name = "node") { return engine.world().CreateObject(name); }
  // `count` frames of `seconds` each.
  void Step(float seconds, int count = 1) { engine.RunFrames(count, seconds); }
};

inline void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Angle in degrees between two rotations, well conditioned near zero.
inline float Degrees(Quat a, Quat b) {
  const glm::dquat d = glm::inverse(glm::dquat(a)) * glm::dquat(b);
  const double s = glm::length(glm::dvec3(d.x, d.y, d.z));
  return static_cast<float>(glm::degrees(2.0 * std::atan2(s, std::abs(d.w))));
}

}  // namespace tween_tests
