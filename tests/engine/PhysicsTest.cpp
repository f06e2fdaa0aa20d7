/*
 * Places colliders in a world, runs whole frames and checks which trigger calls the behaviours on
 * them receive; a last test asks colliders directly for their closest point. Recording behaviours
 * write each call they get into one shared journal, where entries such as "runner.enter:volume"
 * name the hearer, the call and the other object. A move has no effect on the journal until a
 * frame has run, so a test moves, runs a frame and then reads. Reading the triggers empties the
 * journal, so each check covers only what came after the one before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RecordingBehaviour.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::RecordingBehaviour;

// The runner is a sphere of radius 0.5 with a rigid body, the volume a trigger box of side 2
// centred at z = 5. The box spans z from 4 to 6, so on the z axis the two overlap while the
// runner's centre is between 3.5 and 6.5.
class PhysicsTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    engine::Object& r = engine.world().CreateObject("runner");
    r.AddComponent<engine::SphereCollider>().radius = 0.5f;
    r.AddComponent<engine::Rigidbody>().isKinematic = true;
    r.AddComponent<RecordingBehaviour>("runner", journal);
    runner = &r;

    engine::Object& v = engine.world().CreateObject("volume");
    v.transform().SetPosition({0, 0, 5});
    auto& box = v.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {2, 2, 2};
    v.AddComponent<RecordingBehaviour>("volume", journal);
    volume = &v;
    // The first frame lets the new behaviours record their start-up calls; clearing the journal
    // afterwards lets each test begin with an empty one.
    Frames(1);
    journal.clear();
  }

  // Runs the frame itself, so the calls this move causes are in the journal when it returns.
  void MoveRunnerTo(float z) {
    runner->transform().SetPosition({0, 0, z});
    Frames(1);
  }
  // Returns the enter and exit entries in the order they were heard and drops everything else,
  // since the whole journal is cleared. A second call without a frame in between returns nothing.
  std::vector<std::string> Triggers() {
    std::vector<std::string> found;
    for (auto& e : journal) {
      if (e.find(".enter:") != std::string::npos || e.find(".exit:") != std::string::npos) found.push_back(e);
    }
    journal.clear();
    return found;
  }

  std::vector<std::string> journal;
  engine::Object* runner = nullptr;
  engine::Object* volume = nullptr;
};

// At 3.4 the sphere reaches z = 3.9, short of the box's face at 4; at 3.6 it reaches 4.1 and
// enters. At 6.6 its near side is at 6.1, past the far face at 6, and it leaves.
TEST_F(PhysicsTest, BothSidesHearOneEnterAndOneExitPerStay) {
  MoveRunnerTo(3.4f);
  EXPECT_THAT(Triggers(), IsEmpty());
  MoveRunnerTo(3.6f);
  EXPECT_THAT(Triggers(), ElementsAre("runner.enter:volume", "volume.enter:runner"));
  MoveRunnerTo(5);
  EXPECT_THAT(Triggers(), IsEmpty()) << "staying inside is not a new entry";
  MoveRunnerTo(6.6f);
  EXPECT_THAT(Triggers(), ElementsAre("runner.exit:volume", "volume.exit:runner"));
}

// A pair is reported only where a rigid body carries at least one of the two
// colliders, on the collider's own object or an ancestor.
TEST_F(PhysicsTest, OnlyPairsWithABodyInThemAreReported) {
  // The rows differ only in where a body sits: on b itself, on the parent that holds a, or
  // nowhere.
  struct Case {
    const char* name;
    bool bodyOnVolume;
    bool bodyOnParent;
    bool reported;
  };
  const Case cases[] = {
      {"neither", false, false, false},
      {"the other volume", true, false, true},
      {"the volume's parent", false, true, true},
  };
  engine::World& world = engine.world();
  for (const Case& c : cases) {
    engine::Object& parent = world.CreateObject(std::string("holder ") + c.name);
    // Far from the fixture's runner and volume, which would otherwise add pairs of their own to
    // the journal.
    parent.transform().SetPosition({20, 0, 0});
    engine::Object& a = world.CreateObject(std::string("a ") + c.name, &parent.transform());
    auto& box = a.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    a.AddComponent<RecordingBehaviour>("a", journal);
    engine::Object& b = world.CreateObject(std::string("b ") + c.name);
    b.transform().SetPosition({20.5f, 0, 0});
    b.AddComponent<engine::SphereCollider>().isTrigger = true;
    if (c.bodyOnVolume) b.AddComponent<engine::Rigidbody>().isKinematic = true;
    if (c.bodyOnParent) parent.AddComponent<engine::Rigidbody>().isKinematic = true;
    Frames(1);
    // Only a has a recording behaviour, so the list holds a's side of the pair and is checked just
    // for being empty or not.
    const std::vector<std::string> heard = Triggers();
    EXPECT_EQ(!heard.empty(), c.reported) << c.name;
    // The next row uses the same place, so this row's objects have to be gone first. The frame
    // runs after the destruction, and whatever it records is thrown away.
    world.Destroy(parent);
    world.Destroy(b);
    Frames(1);
    journal.clear();
  }
}

// An object that comes in during a frame (a scene opened from posted work) has its
// behaviours' first-frame steps before it hears of its first trigger.
TEST_F(PhysicsTest, AnObjectArrivingMidFrameHasItsFirstFrameStepBeforeItsFirstTrigger) {
  // Posted work runs within the frame below, so the object appears partway through it. It has no
  // body of its own; the runner's body makes the pair count.
  engine.Post([this] {
    engine::Object& late = engine.world().CreateObject("late");
    late.transform().SetPosition({0, 0, 0});
    late.AddComponent<engine::SphereCollider>().isTrigger = true;
    late.AddComponent<RecordingBehaviour>("late", journal);
  });
  Frames(1);
  std::vector<std::string> late;
  for (const std::string& e : journal) {
    // The runner hears of the same pair in the same journal, so its entries are left out.
    if (e.starts_with("late.")) late.push_back(e);
  }
  EXPECT_THAT(late, ElementsAre("late.created", "late.enabled", "late.firstFrame", "late.enter:runner"));
}

TEST_F(PhysicsTest, RotatedBoxesUseTheirOwnAxes) {
  // Seen from the box's centre, (1.2, 0, 3.8) is 1.2 off in x and in z, about 1.70 along one of
  // the turned box's axes, where the half size is 1. The point (0, 0, 3.8) is about 0.85 along
  // each axis and so inside, though an unturned box would only start at z = 4.
  volume->transform().SetRotation(engine::QuatFromEuler({0, 45, 0}));
  // (1.2, 0, 3.8) is inside the box's axis-aligned bounds but outside the turned box.
  runner->transform().SetPosition({1.2f, 0, 3.8f});
  runner->GetComponent<engine::SphereCollider>()->radius = 0.05f;
  Frames(1);
  EXPECT_THAT(Triggers(), IsEmpty());
  runner->transform().SetPosition({0, 0, 3.8f});
  Frames(1);
  EXPECT_THAT(Triggers(), ElementsAre("runner.enter:volume", "volume.enter:runner"));
}

TEST_F(PhysicsTest, TwoSolidCollidersRaiseNothing) {
  // Neither collider is a trigger now, so even a runner at the box's very centre is not reported.
  volume->GetComponent<engine::BoxCollider>()->isTrigger = false;
  MoveRunnerTo(5);
  EXPECT_THAT(Triggers(), IsEmpty());
}

TEST_F(PhysicsTest, ADestroyedColliderLeavesWithoutAnExitCall) {
  MoveRunnerTo(5);
  // Throws away the entry into the volume, so the check below sees only what follows the
  // destruction.
  Triggers();
  engine.world().Destroy(*volume);
  // Two frames, so that an exit call put off to the next frame would show up as well.
  Frames(2);
  EXPECT_THAT(Triggers(), IsEmpty());
}

// The box spans x from -1 to 1, so a point at x = 3 comes back at its face, x = 1, while a point
// already inside comes back unchanged. For the sphere at the origin, a point 4 above gives the
// surface at 0.5.
TEST_F(PhysicsTest, ClosestPointOnABoxAndASphere) {
  auto* box = volume->GetComponent<engine::BoxCollider>();
  const engine::Vec3 onBox = box->ClosestPoint({3, 0, 5});
  EXPECT_NEAR(onBox.x, 1, 1e-5);
  EXPECT_NEAR(onBox.z, 5, 1e-5);
  const engine::Vec3 inside = box->ClosestPoint({0.5f, 0, 5});
  EXPECT_NEAR(inside.x, 0.5f, 1e-5);
  auto* sphere = runner->GetComponent<engine::SphereCollider>();
  const engine::Vec3 onSphere = sphere->ClosestPoint({0, 4, 0});
  EXPECT_NEAR(onSphere.y, 0.5f, 1e-5);
}

}  // namespace
