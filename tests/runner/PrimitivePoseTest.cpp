// Posing a primitive character from its animation state and rig weights.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "runner/PrimitivePose.h"
#include "tests/support/EngineFixture.h"

namespace {

using ::PoseKind;
using engine::Vec3;

// A state name of the animator and the pose it must lead to.
struct StateCase {
  const char* state;
  PoseKind pose;
};

// The mapping is a plain function, so no engine is booted for it.
class PoseOfStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(PoseOfStateTest, TheStateNameChoosesThePose) { EXPECT_EQ(PoseOfState(GetParam().state), GetParam().pose); }

// Several states may share a pose: "Sit" and "SitEnding" both sit. Without a name generator gtest
// numbers the cases from 0 in this order.
INSTANTIATE_TEST_SUITE_P(Names, PoseOfStateTest,
                         ::testing::Values(StateCase{"Idle", PoseKind::Stand}, StateCase{"Walk", PoseKind::Walk},
                                           StateCase{"WalkingUpStairs", PoseKind::Climb},
                                           StateCase{"Sit", PoseKind::Sit}, StateCase{"SitEnding", PoseKind::Sit},
                                           StateCase{"Hang", PoseKind::Hang}, StateCase{"Hit", PoseKind::Hit},
                                           StateCase{"", PoseKind::Stand}));

// Builds a body with four limbs that hang straight down, each a joint with an end point 0.8 below
// it. Tests drive the animator or the hold weight, run frames and read how far the end points have
// moved.
class PrimitivePoseTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    engine::Object& body = engine.world().CreateObject("Body");
    animator = &body.AddComponent<engine::Animator>();
    hold = &body.AddComponent<engine::RigWeight>();
    // Starts with the hold rig off, so the arms follow the animation state alone until a test
    // raises the weight.
    hold->SetWeight(0);
    const auto limb = [&](const char* name, float x, float y) {
      engine::Object& joint = engine.world().CreateObject(name, &body.transform());
      joint.transform().SetLocalPosition({x, y, 0});
      engine::Object& end = engine.world().CreateObject("End", &joint.transform());
      end.transform().SetLocalPosition({0, -0.8f, 0});
      return &joint.transform();
    };
    pose = &body.AddComponent<PrimitivePose>();
    pose->animator = animator;
    pose->holdRig = hold;
    pose->leftArm = limb("ArmL", -0.3f, 1.4f);
    pose->rightArm = limb("ArmR", 0.3f, 1.4f);
    pose->leftLeg = limb("LegL", -0.15f, 0.9f);
    pose->rightLeg = limb("LegR", 0.15f, 0.9f);
  }
  // Where the end of a limb is, forward (+z) of its joint.
  static float Reach(const engine::Ref<engine::Transform>& joint) {
    // Takes the first child as the end point and relies on the body facing world +z. A limb turned
    // forward by an angle a reaches 0.8 * sin(a), so 0.8 is the most it can give.
    return joint->child(0).position().z - joint->position().z;
  }

  engine::Animator* animator = nullptr;
  engine::RigWeight* hold = nullptr;
  PrimitivePose* pose = nullptr;
};

TEST_F(PrimitivePoseTest, WalkingSwingsTheLegsInTurn) {
  animator->SetTrigger("Walk");
  float most = 0;
  bool leftAhead = false, rightAhead = false;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    const float l = Reach(pose->leftLeg), r = Reach(pose->rightLeg);
    most = std::max(most, std::abs(l));
    // Legs on opposite sides give a product of zero or less. The check also rules out both being
    // behind; the small margin covers the moment they pass each other.
    EXPECT_LE(l * r, 1e-4f);  // never both forward
    leftAhead |= l > 0.2f;
    rightAhead |= r > 0.2f;
  }
  EXPECT_TRUE(leftAhead && rightAhead);
  EXPECT_EQ(pose->current(), PoseKind::Walk);
}

TEST_F(PrimitivePoseTest, SittingPutsTheFeetForwardAndTheHoldRigTheHands) {
  animator->SetTrigger("Sit");
  Frames(90);
  // 0.75 of the possible 0.8 means the leg is raised by about 70 degrees or more.
  EXPECT_GT(Reach(pose->leftLeg), 0.75f);
  EXPECT_GT(Reach(pose->rightLeg), 0.75f);
  // Read after the sitting pose has settled, so the gain measured below comes from the hold weight
  // alone.
  const float before = Reach(pose->leftArm);
  hold->SetWeight(1);
  Frames(90);
  EXPECT_GT(Reach(pose->leftArm), before + 0.2f);
  EXPECT_GT(Reach(pose->rightArm), 0.7f);
}

// The body node follows the state's offset (onto a seat behind the character), rocks
// back while guarding, the hang props show only while hanging and the set pieces it
// hides only while not.
TEST_F(PrimitivePoseTest, TheStateCarriesTheBodyAndTheHangShowsItsProps) {
  engine::Object& bodyNode = engine.world().CreateObject("Pose", &animator->transform());
  bodyNode.transform().SetLocalPosition({0, 0.1f, 0});
  engine::Object& rope = engine.world().CreateObject("Rope", &animator->transform());
  engine::Object& posts = engine.world().CreateObject("Posts");
  pose->hangHides = {engine::Ref<engine::Object>(&posts)};
  pose->body = &bodyNode.transform();
  // Offsets are keyed by the state's name, not by the pose.
  pose->stateOffsets = {{"Jailed", Vec3(0, -0.4f, -1.3f)}};
  pose->hangProps = {engine::Ref<engine::Object>(&rope)};
  animator->transitions = {{"Sit", "Jailed", "", 0}, {"Fight", "Guarding", "", 0}};
  Frames(2);
  EXPECT_FALSE(rope.activeSelf());
  EXPECT_TRUE(posts.activeSelf());
  EXPECT_NEAR(bodyNode.transform().localPosition().y, 0.1f, 1e-5f);  // no offset: where content put it

  animator->SetTrigger("Sit");
  Frames(90);
  // The offset replaces the position the node had at the start: added to it, y would be 0.1 - 0.4
  // = -0.3.
  EXPECT_NEAR(bodyNode.transform().localPosition().y, -0.4f, 1e-3f);
  EXPECT_NEAR(bodyNode.transform().localPosition().z, -1.3f, 1e-3f);

  animator->SetTrigger("Fight");
  float back = 0;
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    back = std::min(back, bodyNode.transform().localPosition().z);
  }
  EXPECT_EQ(pose->current(), PoseKind::Guard);
  EXPECT_LT(back, -0.05f);
  // The node has also left the seat at -1.3, as the offset belongs to the jailed state only.
  EXPECT_GT(bodyNode.transform().localPosition().z, -0.2f);

  EXPECT_TRUE(posts.activeSelf());

  animator->SetTrigger("Hang");
  // One frame is enough here: props and hidden pieces switch at once, while the checks on limbs
  // and body wait 90 frames.
  Frames(1);
  EXPECT_TRUE(rope.activeSelf());
  EXPECT_FALSE(posts.activeSelf());
  animator->SetTrigger("Walk");
  Frames(1);
  EXPECT_FALSE(rope.activeSelf());
  EXPECT_TRUE(posts.activeSelf());
}

// Two characters that take the same pose with strides half a step apart punch in turns.
TEST_F(PrimitivePoseTest, APhaseOffsetStartsTheStrideElsewhere) {
  const PoseKind hit = PoseKind::Hit;
  const auto left = [&](float phase) { return pose->PoseAngles(hit, phase).leftArm.x; };
  // The phase is in radians, so the two values are half a cycle apart. The left arm must differ by
  // more than 30 degrees between them.
  EXPECT_LT(left(3.14159265f * 0.5f), left(3.14159265f * 1.5f) - 30);
  pose->phaseOffset = 0.5f;
  animator->SetTrigger("Hit");
  Frames(1);
  const engine::Quat a = pose->leftArm->localRotation();
  EXPECT_GT(engine::AngleBetween(a, engine::kIdentityRotation), 0.0f);
}

// The first 60 frames let the pose settle; after that a standing leg must not drift by even a
// hundredth of a degree.
TEST_F(PrimitivePoseTest, StandingStillChangesNothingOverTime) {
  Frames(60);
  const engine::Quat a = pose->leftLeg->localRotation();
  Frames(60);
  EXPECT_LT(engine::AngleBetween(a, pose->leftLeg->localRotation()), 0.01f);
}

}  // namespace
