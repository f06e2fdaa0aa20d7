// The generic posing of a figure's limbs: a subclass's poses are eased in over each
// limb's rest rotation, the stride runs only for poses that stride, and a state can
// carry the body.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/visual/LimbPoser.h"
#include "engine/visual/internal/EulerTurn.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::LimbAngles;
using engine::Vec3;

// Three poses: the rest pose; "Reach", which lifts the left arm 60 degrees and as many
// more as the stride phase in radians (so the phase can be read back) and strides at
// half speed; "Hold", the same lift without a stride.
class ReachPoser : public engine::LimbPoser {
 public:
  static constexpr PoseId kReach = 1;
  static constexpr PoseId kHold = 2;
  int poseCalls = 0;
  mutable int namesRead = 0;
  [[nodiscard]] PoseId Current() const { return pose(); }

 protected:
  PoseId PoseOf(std::string_view state) const override {
    ++namesRead;
    return state == "Reach" ? kReach : state == "Hold" ? kHold : kRestPose;
  }
  float StrideRate(PoseId pose) const override { return pose == kReach ? 0.5f : 0.0f; }
  LimbAngles TargetAngles(PoseId pose, float phase) const override {
    LimbAngles a;
    if (pose != kRestPose) a.leftArm = {-60 - phase, 0, 0};
    return a;
  }
  void OnPose(PoseId /*pose*/) override { ++poseCalls; }
};

class LimbPoserTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    engine::Object& figure = engine.world().CreateObject("Figure");
    animator = &figure.AddComponent<engine::Animator>();
    arm = &engine.world().CreateObject("ArmL", &figure.transform()).transform();
    arm->SetLocalEulerAngles({0, 0, 30});  // the rest rotation content gave it
    bodyNode = &engine.world().CreateObject("Body", &figure.transform()).transform();
    bodyNode->SetLocalPosition({0, 0.5f, 0});
    poser = &figure.AddComponent<ReachPoser>();
    poser->animator = animator;
    poser->leftArm = *arm;
    poser->body = *bodyNode;
    poser->stateOffsets = {{"Reach", Vec3(0, -0.2f, 1)}};
  }
  // Degrees the arm is turned away from its rest rotation.
  [[nodiscard]] float FromRest() const {
    return engine::AngleBetween(arm->localRotation(), engine::QuatFromEuler({0, 0, 30}));
  }

  engine::Animator* animator = nullptr;
  engine::Transform* arm = nullptr;
  engine::Transform* bodyNode = nullptr;
  ReachPoser* poser = nullptr;
};

TEST_F(LimbPoserTest, APoseIsEasedInOverTheRestRotationAndTheBodyFollowsItsState) {
  Frames(5);
  EXPECT_EQ(poser->Current(), engine::LimbPoser::kRestPose);
  EXPECT_LT(FromRest(), 0.01f) << "the rest pose keeps the rotation content gave";
  EXPECT_NEAR(bodyNode->localPosition().y, 0.5f, 1e-5f);
  EXPECT_EQ(poser->poseCalls, 5);

  animator->SetTrigger("Reach");
  Frames(1);
  EXPECT_EQ(poser->Current(), ReachPoser::kReach);
  const float first = FromRest();
  EXPECT_GT(first, 1.0f);
  EXPECT_LT(first, 40.0f) << "eased in, not taken at once";
  Frames(120);
  EXPECT_GT(FromRest(), 55.0f);
  EXPECT_NEAR(bodyNode->localPosition().y, -0.2f, 1e-3f);
  EXPECT_NEAR(bodyNode->localPosition().z, 1.0f, 1e-3f);
}

TEST_F(LimbPoserTest, TheStrideRunsOnlyInAPoseThatStridesAndRestartsAtThePhaseOffset) {
  poser->blendSpeed = 1000;  // shown at once: the arm's angle is the pose's
  poser->phaseOffset = 0.25f;
  animator->SetTrigger("Reach");
  Frames(1);
  // A quarter stride in, plus one frame at half the stride rate.
  const float quarter = 0.25f * 6.28318531f;
  const float perFrame = kStep * poser->stepsPerSecond * 3.14159265f * 0.5f;
  EXPECT_NEAR(FromRest(), 60.0f + quarter + perFrame, 0.01f);
  Frames(1);
  EXPECT_NEAR(FromRest(), 60.0f + quarter + 2 * perFrame, 0.01f);
  animator->SetTrigger("Hold");
  Frames(1);
  EXPECT_NEAR(FromRest(), 60.0f + quarter, 0.01f) << "a new pose starts at the offset";
  Frames(10);
  EXPECT_NEAR(FromRest(), 60.0f + quarter, 0.01f) << "and a pose without a stride holds it";
}

TEST_F(LimbPoserTest, TheStateNameIsReadOnlyWhenItChanges) {
  Frames(5);
  EXPECT_EQ(poser->namesRead, 1);
  animator->SetTrigger("Reach");
  Frames(5);
  EXPECT_EQ(poser->namesRead, 2);
  EXPECT_EQ(poser->Current(), ReachPoser::kReach);
  poser->animator = {};
  Frames(2);
  EXPECT_EQ(poser->Current(), engine::LimbPoser::kRestPose);
  poser->animator = animator;
  Frames(2);
  EXPECT_EQ(poser->Current(), ReachPoser::kReach) << "the kept pose still stands for the same name";
  animator->SetTrigger("Hold");
  Frames(1);
  EXPECT_EQ(poser->Current(), ReachPoser::kHold);
  EXPECT_EQ(poser->namesRead, 3);
}

TEST_F(LimbPoserTest, WithoutAnAnimatorTheFigureRests) {
  poser->animator = {};
  animator->SetTrigger("Reach");
  Frames(30);
  EXPECT_EQ(poser->Current(), engine::LimbPoser::kRestPose);
  EXPECT_LT(FromRest(), 0.01f);
}

// The kept turn gives exactly the bits of the rotation worked out afresh, whichever
// angles change from one step to the next (a sign of zero included).
TEST(EulerTurnTest, GivesTheSameBitsAsTheFullRotationAsAnglesChange) {
  const engine::Quat base = engine::QuatFromEuler({0, 0, 30});
  const Vec3 steps[] = {{0, 0, 0},          {0, 0, 0},       {-12.5f, 0, 6}, {-13.0f, 0, 6},       {-13.0f, 0, 6},
                        {-13.0f, -0.0f, 6}, {-13.0f, 0, -6}, {40, 90, 180},  {1e6f, -720.5f, 0.1f}};
  engine::detail::EulerTurn turn(base);
  for (const Vec3& degrees : steps) {
    const engine::Quat fresh = base * engine::QuatFromEuler(degrees);
    const engine::Quat kept = turn.Of(degrees);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(kept[i]), std::bit_cast<std::uint32_t>(fresh[i]))
          << "component " << i << " at " << degrees.x << ", " << degrees.y << ", " << degrees.z;
    }
  }
}

}  // namespace
