/*
 * Checks that startup hooks run in phase order, that equal seeds give equal random numbers, and
 * that the rotation helpers agree on angles and limits. The hooks are registered while static
 * variables are initialised and report through one shared pointer, which the phase test must set
 * before it runs a phase.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "engine/base/MathUtil.h"
#include "engine/base/Random.h"
#include "engine/Startup.h"
#include "tests/support/EngineFixture.h"

namespace {

std::vector<int>* g_order = nullptr;
void EarlyHook() { g_order->push_back(1); }
void CodeLoadedHook() { g_order->push_back(2); }
void FirstSceneHook() { g_order->push_back(3); }

// Registered out of order on purpose: the phases decide, not the registration.
const bool kRegistered =
    engine::RegisterStartupHook(engine::StartupPhase::AfterFirstSceneLoaded, "test.third", &FirstSceneHook) &&
    engine::RegisterStartupHook(engine::StartupPhase::BeforeFirstScene, "test.first", &EarlyHook) &&
    engine::RegisterStartupHook(engine::StartupPhase::AfterCodeLoaded, "test.second", &CodeLoadedHook);

class StartupTest : public testing_support::EngineFixture {};

TEST_F(StartupTest, PhasesRunInTheirOrder) {
  ASSERT_TRUE(kRegistered);
  std::vector<int> order;
  g_order = &order;
  for (auto phase : {engine::StartupPhase::BeforeFirstScene, engine::StartupPhase::AfterCodeLoaded,
                     engine::StartupPhase::AfterFirstSceneLoaded}) {
    engine::RunStartupPhase(phase);
  }
  // The game's own hooks run too; only ours are recorded.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RandomTest, TheSameSeedGivesTheSameNumbers) {
  engine::Random a(42);
  engine::Random b(42);
  engine::Random c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const float x = a.Value();
    EXPECT_EQ(x, b.Value());
    EXPECT_GE(x, 0.0f);
    EXPECT_LT(x, 1.0f);
    differs |= x != c.Value();
    const int r = a.Range(-3, 3);
    // Drawn and thrown away so that b has used as many numbers as a; without it the next Value
    // comparison would be out of step.
    b.Range(-3, 3);
    EXPECT_GE(r, -3);
    EXPECT_LT(r, 3);
  }
  EXPECT_TRUE(differs);
}

TEST(MathTest, EulerAnglesRoundTripInTheEngineConvention) {
  const engine::Vec3 cases[] = {{0, 0, 0}, {35, 0, 0}, {0, 90, 90}, {10, 200, 30}, {300, 45, 359}};
  for (const engine::Vec3& e : cases) {
    const engine::Quat q = engine::QuatFromEuler(e);
    // The angles may come back as another triple for the same rotation, so the rotations are
    // compared and not the triples.
    const engine::Quat back = engine::QuatFromEuler(engine::EulerFromQuat(q));
    EXPECT_LT(engine::AngleBetween(q, back), 1e-2f) << e.x << "," << e.y << "," << e.z;
  }
  // Yaw turns the forward axis towards +x.
  const engine::Vec3 forward = engine::QuatFromEuler({0, 90, 0}) * engine::Vec3(0, 0, 1);
  EXPECT_NEAR(forward.x, 1, 1e-5);
}

TEST(MathTest, RotateTowardsStopsAtTheLimitOrTheTarget) {
  const engine::Quat from = engine::kIdentityRotation;
  const engine::Quat to = engine::QuatFromEuler({0, 90, 0});
  EXPECT_NEAR(engine::AngleBetween(engine::RotateTowards(from, to, 30), from), 30, 1e-3);
  // 1440 is far more than the 90 degrees between the two, so the turn must end on the target and
  // not run past it.
  EXPECT_LT(engine::AngleBetween(engine::RotateTowards(from, to, 1440), to), 1e-3);
}

}  // namespace
