/*
 * Checks a trigger-driven animation state machine, the clamping of a rig weight, and the routing
 * of vibration requests to a replaceable device. The animator cases share one object whose
 * component is added in SetUp and advanced by one frame, so the frame numbers they expect count
 * from there. Sets go in through the animator's setters and are read back from its state, its own
 * record list and the engine's trace. Trace cases add a sink that writes into local variables and
 * remove it before those go out of scope.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/device/Haptics.h"
#include "engine/scene/World.h"
#include "tests/support/EngineFixture.h"

namespace {

using ::testing::ElementsAre;

class AnimatorTest : public testing_support::EngineFixture {
 protected:
  // The object must be created before the frame runs. That one frame makes the first trigger of a
  // test land on frame 1.
  void SetUp() override {
    engine::Object& o = engine.world().CreateObject("character");
    anim = &o.AddComponent<engine::Animator>();
    Frames(1);
  }
  engine::Animator* anim = nullptr;
};

TEST_F(AnimatorTest, TriggersMoveTheStateAndAreRecordedWithTheirFrame) {
  EXPECT_EQ(anim->state(), "Idle");
  EXPECT_EQ(anim->lastTrigger(), "");
  // A row reads trigger, target state, integer name, wanted value; an empty integer name sets no
  // condition. "Walk" has no row, so the trigger's own name becomes the state.
  anim->transitions = {{"WalkingUpStairs", "Climb", "", 0}};
  anim->SetTrigger("Walk");
  EXPECT_EQ(anim->state(), "Walk");
  Frames(2);
  anim->SetTrigger("WalkingUpStairs");
  EXPECT_EQ(anim->state(), "Climb");
  EXPECT_EQ(anim->lastTrigger(), "WalkingUpStairs");
  EXPECT_FALSE(anim->IsTriggerPending("WalkingUpStairs"));
  EXPECT_THAT(anim->TriggersSet(), ElementsAre("Walk", "WalkingUpStairs"));
  ASSERT_EQ(anim->records().size(), 2u);
  // Frame 1 comes from SetUp; the two frames run between the triggers make the second one 1 + 2 =
  // 3.
  EXPECT_EQ(anim->records()[0].frame, 1);
  EXPECT_EQ(anim->records()[1].frame, 3);
}

TEST_F(AnimatorTest, ATransitionWithAnIntegerConditionIsTakenOnlyWhileTheIntegerHasItsValue) {
  // Three rows share one trigger. With SitEnding at 2, both the Guarding row and the unconditional
  // Sitting row fit, and Guarding must win; Sitting is the fallback.
  anim->transitions = {
      {"Sit", "Jailed", "SitEnding", 1}, {"Sit", "Guarding", "SitEnding", 2}, {"Sit", "Sitting", "", 0}};
  anim->SetTrigger("Sit");
  EXPECT_EQ(anim->state(), "Sitting");  // never set: 0
  anim->SetInteger("SitEnding", 2);
  anim->SetTrigger("Sit");
  EXPECT_EQ(anim->state(), "Guarding");
  anim->SetInteger("SitEnding", 1);
  anim->SetTrigger("Sit");
  EXPECT_EQ(anim->state(), "Jailed");
  // 7 equals neither 1 nor 2, so the row without a condition is taken even though the integer has
  // been set.
  anim->SetInteger("SitEnding", 7);
  anim->SetTrigger("Sit");
  EXPECT_EQ(anim->state(), "Sitting");

  engine::AnimatorTransition read;
  from_json(engine::Json::parse(R"({"trigger": "Sit", "state": "Jailed", "integer": "SitEnding", "equals": 1})"), read);
  EXPECT_EQ(read.integer, "SitEnding");
  EXPECT_EQ(read.equals, 1);
}

TEST_F(AnimatorTest, ASwitchedOffMachineKeepsItsStateAndTakesPendingTriggersWhenOnAgain) {
  anim->SetTrigger("Hang");
  anim->SetEnabled(false);
  anim->SetTrigger("Sit");
  EXPECT_EQ(anim->state(), "Hang");
  EXPECT_TRUE(anim->IsTriggerPending("Sit"));
  EXPECT_THAT(anim->TriggersSet(), ElementsAre("Hang", "Sit"));  // recorded all the same
  anim->SetEnabled(true);
  EXPECT_EQ(anim->state(), "Sit");
  EXPECT_FALSE(anim->IsTriggerPending("Sit"));

  // Resetting while switched off withdraws the pending trigger, so switching on finds nothing to
  // take and the state stays "Sit".
  anim->SetEnabled(false);
  anim->SetTrigger("Walk");
  anim->ResetTrigger("Walk");
  anim->SetEnabled(true);
  EXPECT_EQ(anim->state(), "Sit");
}

TEST_F(AnimatorTest, IntegersAndBoolsKeepTheirLatestValue) {
  EXPECT_EQ(anim->GetInteger("Pose"), 0);
  anim->SetInteger("Pose", 3);
  anim->SetInteger("Pose", -2);
  anim->SetBool("Grounded", true);
  EXPECT_EQ(anim->GetInteger("Pose"), -2);
  EXPECT_TRUE(anim->GetBool("Grounded"));
  EXPECT_FALSE(anim->GetBool("Other"));
  EXPECT_EQ(anim->state(), "Idle");  // only triggers move the state
  ASSERT_EQ(anim->records().size(), 3u);
  // The record list keeps superseded sets too: index 0 is Pose 3, index 1 is Pose -2, index 2 is
  // Grounded.
  EXPECT_EQ(anim->records()[1].kind, engine::AnimatorParameterKind::Integer);
  EXPECT_EQ(anim->records()[1].value, -2);
}

TEST_F(AnimatorTest, EverySetGoesIntoTheTrace) {
  std::vector<engine::Json> records;
  const int sink = engine.trace().AddSink([&](const engine::Json& r) { records.push_back(r); });
  anim->SetTrigger("Hit");
  anim->SetInteger("Level", 2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["kind"], "anim");
  EXPECT_EQ(records[0]["object"], "character");
  EXPECT_EQ(records[0]["param"], "Hit");
  EXPECT_EQ(records[0]["type"], "trigger");
  EXPECT_EQ(records[1]["value"], 2);
  engine.trace().RemoveSink(sink);
}

TEST(RigWeightTest, TheWeightStaysBetweenZeroAndOne) {
  struct Case {
    float set;
    float read;
  };
  engine::RigWeight rig;
  // NAN needs its own row because it compares false with both bounds, so a plain clamp could let
  // it through; it must read as 0.
  for (const Case& c : {Case{0.25f, 0.25f}, Case{1.5f, 1}, Case{-3, 0}, Case{1, 1}, Case{NAN, 0}, Case{INFINITY, 1}}) {
    rig.SetWeight(c.set);
    EXPECT_FLOAT_EQ(rig.weight(), c.read) << c.set;
  }
}

class HapticsTest : public testing_support::EngineFixture {};

TEST_F(HapticsTest, TheDefaultDevicePutsEveryRequestIntoTheTrace) {
  std::vector<engine::Json> records;
  const int sink = engine.trace().AddSink([&](const engine::Json& r) { records.push_back(r); });
  engine::Haptics().Init();
  engine::Haptics().Play(4, "LightImpact");
  engine::Haptics().PlayContinuous(5, "MediumImpact", 0.4f, 0.4f, 5);
  engine::Haptics().Stop();
  ASSERT_EQ(records.size(), 4u);
  for (const auto& r : records) EXPECT_EQ(r["kind"], "haptic");
  EXPECT_EQ(records[0]["op"], "init");
  EXPECT_EQ(records[1]["op"], "play");
  EXPECT_EQ(records[1]["haptic"], "LightImpact");
  // The first argument of Play arrives in the trace as "value", the name as "haptic".
  EXPECT_EQ(records[1]["value"], 4);
  EXPECT_EQ(records[2]["op"], "playContinuous");
  EXPECT_EQ(records[2]["haptic"], "MediumImpact");
  EXPECT_EQ(records[3]["op"], "stop");
  engine.trace().RemoveSink(sink);
}

TEST_F(HapticsTest, AnInstalledDeviceTakesTheRequestsUntilRemoved) {
  struct Counting : engine::HapticsDevice {
    // Points at a counter in the test, because ownership of the device passes to the engine and
    // the test keeps no handle to it.
    int* plays;
    explicit Counting(int* p) : plays(p) {}
    void Init() override {}
    void Play(int, std::string_view) override { ++*plays; }
    void PlayContinuous(int, std::string_view, float, float, float) override {}
    void Stop() override {}
  };
  int plays = 0;
  int traced = 0;
  const int sink = engine.trace().AddSink([&](const engine::Json& r) { traced += r["kind"] == "haptic" ? 1 : 0; });
  engine::SetHapticsDevice(std::make_unique<Counting>(&plays));
  engine::Haptics().Play(1, "Success");
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(traced, 0);
  // Null puts the tracing default back: the next Play leaves plays at 1 and raises traced from 0
  // to 1.
  engine::SetHapticsDevice(nullptr);
  engine::Haptics().Play(1, "Success");
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(traced, 1);
  engine.trace().RemoveSink(sink);
}

}  // namespace
