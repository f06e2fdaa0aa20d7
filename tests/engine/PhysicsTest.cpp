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

class PhysicsTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    engine::Object& r = engine.world().CreateObject("runner");
    r.AddComponent<engine::SphereCollider>().radius = 0.5f;
    r.AddComponent<RecordingBehaviour>("runner", journal);
    runner = &r;

    engine::Object& v = engine.world().CreateObject("volume");
    v.transform().SetPosition({0, 0, 5});
    auto& box = v.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {2, 2, 2};
    v.AddComponent<RecordingBehaviour>("volume", journal);
    volume = &v;
    Frames(1);
    journal.clear();
  }

  void MoveRunnerTo(float z) {
    runner->transform().SetPosition({0, 0, z});
    Frames(1);
  }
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

TEST_F(PhysicsTest, RotatedBoxesUseTheirOwnAxes) {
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
  volume->GetComponent<engine::BoxCollider>()->isTrigger = false;
  MoveRunnerTo(5);
  EXPECT_THAT(Triggers(), IsEmpty());
}

TEST_F(PhysicsTest, ADestroyedColliderLeavesWithoutAnExitCall) {
  MoveRunnerTo(5);
  Triggers();
  engine.world().Destroy(*volume);
  Frames(2);
  EXPECT_THAT(Triggers(), IsEmpty());
}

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
