/*
 * Checks the motion of rigid bodies and the trigger events they cause, by running whole engine
 * frames and comparing with values worked out by hand. Most tests make a body, run frames as long
 * as one fixed step, then read velocity and position; forces given between frames act in the next
 * step. The trigger tests add colliders and a recording behaviour, so that entries, exits and the
 * destruction of a collider can be followed. Expected values rely on velocity being updated before
 * position within a step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec3;

// Has to equal the engine's own fixed step, or a frame of this length would no longer run exactly
// one step and the counts below would be off.
constexpr float kFixed = 0.02f;
constexpr float kGravity = 9.81f;

// A trigger volume that, like the level's water, destroys every collider entering it.
class Swallower : public engine::Behaviour {
 public:
  // Entries are kept as "name/tag", exits as the name alone.
  std::vector<std::string> entered;
  std::vector<std::string> left;
  // When false, the volume only records, so a test can destroy the collider itself.
  bool destroyEntering = true;

 protected:
  void OnTriggerEnter(engine::Collider& other) override {
    entered.push_back(other.object().name() + "/" + other.tag());
    // Destroys the collider component, not its object: the body lives on and keeps falling.
    if (destroyEntering) other.object().world().Destroy(other);
  }
  void OnTriggerExit(engine::Collider& other) override { left.push_back(other.object().name()); }
};

class RigidbodyTest : public testing_support::EngineFixture {
 protected:
  // The object belongs to the world; the reference is good until the object or its body is
  // destroyed. Names need not be unique, and the loops below make several "chair" objects.
  engine::Rigidbody& MakeBody(Vec3 position, const std::string& name = "chair") {
    engine::Object& o = engine.world().CreateObject(name);
    o.transform().SetPosition(position);
    return o.AddComponent<engine::Rigidbody>();
  }
  // Frames of exactly one fixed step each.
  void Steps(int count) { Frames(count, kFixed); }
};

TEST_F(RigidbodyTest, FallsUnderGravityInFixedSteps) {
  engine::Rigidbody& body = MakeBody({0, 10, 0});
  Steps(50);
  // Velocity first, then position: y drops g dt^2 n(n+1)/2 after n steps.
  EXPECT_NEAR(body.velocity.y, -kGravity * 50 * kFixed, 1e-3f);
  // With n = 50: 9.81 * 0.0004 * 1275 is about 5.003, so the body ends near y = 4.997. Moving
  // before accelerating would use n(n-1)/2 and miss the tolerance.
  EXPECT_NEAR(body.transform().position().y, 10 - kGravity * kFixed * kFixed * 50 * 51 / 2, 1e-3f);
  EXPECT_FLOAT_EQ(body.transform().position().x, 0);
}

TEST_F(RigidbodyTest, TheFrameRateDoesNotChangeTheSteps) {
  struct Case {
    float frame;
    int frames;
    // Time left over is carried on: the first 0.05 s frame runs 2 steps and keeps 0.01 s, the
    // second has 0.06 s to spend and runs 3, 5 in all. A frame of 1 s would hold 50 steps but runs
    // only 8, so a long stall is not fully caught up.
    int steps;
  };
  // 0.01 s frames: a step every second frame; 0.05 s frames: two steps and a half.
  for (const Case& c : {Case{0.01f, 1, 0}, Case{0.01f, 2, 1}, Case{0.01f, 20, 10}, Case{0.05f, 1, 2}, Case{0.05f, 2, 5},
                        Case{1.0f, 1, 8}}) {
    SCOPED_TRACE(testing::Message() << c.frame << " x " << c.frames);
    // A new engine for each case, so that no left-over time from the case before shifts the count.
    engine::Engine fresh{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
    engine::Object& o = fresh.world().CreateObject("body");
    auto& body = o.AddComponent<engine::Rigidbody>();
    fresh.RunFrames(c.frames, c.frame);
    // Each step adds the same g * dt, so the velocity tells how many steps have run.
    EXPECT_NEAR(body.velocity.y, -kGravity * kFixed * static_cast<float>(c.steps), 1e-4f);
    fresh.world().Shutdown();
  }
}

TEST_F(RigidbodyTest, AKinematicBodyIgnoresGravityAndForcesUntilReleased) {
  engine::Rigidbody& body = MakeBody({0, 5, 0});
  body.isKinematic = true;
  body.AddForce({100, 0, 0}, engine::ForceMode::Impulse);
  // The centre is 1 away and the radius 5, so a body that was not kinematic would be pushed.
  body.AddExplosionForce(1000, {0, 5, -1}, 5);
  Steps(10);
  EXPECT_EQ(body.transform().position(), Vec3(0, 5, 0));
  EXPECT_EQ(body.velocity, Vec3(0.0f));

  // Other code may still move it.
  body.transform().SetPosition({1, 5, 0});
  Steps(1);
  EXPECT_EQ(body.transform().position(), Vec3(1, 5, 0));

  body.isKinematic = false;
  // One step from rest drops the body by 9.81 * 0.0004, about 0.004: little, but below 5.
  Steps(1);
  EXPECT_LT(body.transform().position().y, 5.0f);
  EXPECT_FLOAT_EQ(body.velocity.x, 0.0f);  // the forces given while kinematic are gone
}

TEST_F(RigidbodyTest, ForcesActByModeAndMass) {
  struct Case {
    engine::ForceMode mode;
    // Force gives 10 / 2 * 0.02 = 0.1 and Impulse 10 / 2 = 5. Acceleration (0.2) and
    // VelocityChange (10) leave the mass out.
    float velocityAfterOneStep;
  };
  // A push of 10 on a body of mass 2.
  for (const Case& c :
       {Case{engine::ForceMode::Force, 10.0f / 2 * kFixed}, Case{engine::ForceMode::Acceleration, 10 * kFixed},
        Case{engine::ForceMode::Impulse, 10.0f / 2}, Case{engine::ForceMode::VelocityChange, 10}}) {
    // Bodies of earlier cases stay in the world at or near this place; having no colliders, they
    // do not disturb the new one.
    engine::Rigidbody& body = MakeBody({0, 0, 0});
    body.useGravity = false;
    body.mass = 2;
    body.AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(body.velocity.x, c.velocityAfterOneStep, 1e-5f);
    Steps(1);  // a force acts for one step only
    EXPECT_NEAR(body.velocity.x, c.velocityAfterOneStep, 1e-5f);
    // The new velocity already moves the body in the step that sets it, so two steps cover two
    // full distances: for Impulse 2 * 5 * 0.02 = 0.2.
    EXPECT_NEAR(body.transform().position().x, 2 * c.velocityAfterOneStep * kFixed, 1e-5f);
  }
}

TEST_F(RigidbodyTest, AnExplosionFallsOffWithDistance) {
  struct Case {
    float distance;
    float speed;  // an impulse of 100 on mass 1, radius 5
  };
  // Speed is 100 * (1 - distance / 5): 0.5 away gives 90, 4 away gives 20. At the radius and
  // beyond nothing is left, and it does not turn negative.
  for (const Case& c : {Case{0.5f, 90}, Case{2.5f, 50}, Case{4.0f, 20}, Case{5.0f, 0}, Case{7.0f, 0}}) {
    SCOPED_TRACE(c.distance);
    engine::Rigidbody& body = MakeBody({0, 0, 0});
    body.useGravity = false;
    body.AddExplosionForce(100, {0, 0, -c.distance}, 5, 0, engine::ForceMode::Impulse);
    Steps(1);
    EXPECT_NEAR(body.velocity.z, c.speed, 1e-3f);  // away from the centre
    EXPECT_NEAR(body.velocity.x, 0, 1e-5f);
  }
}

TEST_F(RigidbodyTest, AnExplosionCountsTheDistanceToTheBodysSurface) {
  engine::Rigidbody& body = MakeBody({0, 0, 0});
  body.useGravity = false;
  body.object().AddComponent<engine::BoxCollider>().size = {2, 2, 2};
  // The centre is 3 away, the surface 2.
  body.AddExplosionForce(100, {0, 0, -3}, 5, 0, engine::ForceMode::Impulse);
  Steps(1);
  // The box reaches 1 from its centre, so 100 * (1 - 2 / 5) = 60; measured to the centre it would
  // be 40.
  EXPECT_NEAR(body.velocity.z, 60, 1e-3f);
}

TEST_F(RigidbodyTest, APausedGameOrAHiddenBodyDoesNotMove) {
  engine::Rigidbody& hidden = MakeBody({0, 0, 0}, "hidden");
  hidden.object().SetActive(false);
  engine::Rigidbody& paused = MakeBody({0, 0, 0}, "paused");
  engine.time().SetTimeScale(0);
  Steps(5);
  EXPECT_EQ(paused.transform().position(), Vec3(0.0f));
  // Running on shows that the body stood still because of the time scale, while the hidden one
  // stays put even now.
  engine.time().SetTimeScale(1);
  Steps(5);
  EXPECT_LT(paused.transform().position().y, 0);
  EXPECT_EQ(hidden.transform().position(), Vec3(0.0f));
}

TEST_F(RigidbodyTest, AFallingBodyEntersATriggerAndItsDestroyedColliderRaisesNothingMore) {
  engine::Object& water = engine.world().CreateObject("water");
  water.transform().SetPosition({0, -5, 0});
  auto& volume = water.AddComponent<engine::BoxCollider>();
  volume.isTrigger = true;
  // The water spans y from -6 to -4, so a ball of radius 0.5 touches it once its centre is down to
  // -3.5, after about 42 steps; the limit of 200 leaves ample room.
  volume.size = {10, 2, 10};
  auto& swallower = water.AddComponent<Swallower>();

  engine::Rigidbody& chair = MakeBody({0, 0, 0});
  chair.object().SetTag("Chair");
  auto& collider = chair.object().AddComponent<engine::SphereCollider>();
  collider.radius = 0.5f;
  EXPECT_EQ(collider.tag(), "Chair");
  EXPECT_TRUE(collider.CompareTag("Chair"));

  // The plain reference dangles once the collider is destroyed; the Ref turns false instead and
  // can still be asked.
  engine::Ref<engine::SphereCollider> gone(collider);
  ASSERT_TRUE(engine.RunUntil([&] { return !swallower.entered.empty(); }, 200, kFixed));
  EXPECT_THAT(swallower.entered, testing::ElementsAre("chair/Chair"));
  EXPECT_FALSE(gone);  // removed at the end of the frame of its entry
  ASSERT_TRUE(chair.object().IsAlive());

  // The chair falls on through the water and out of it: no exit, no second entry.
  const float y = chair.transform().position().y;
  // Two more seconds of falling cover over 19 units, well past the lower face of the water.
  Steps(100);
  EXPECT_LT(chair.transform().position().y, y - 10);
  EXPECT_EQ(swallower.entered.size(), 1u);
  EXPECT_TRUE(swallower.left.empty());
}

TEST_F(RigidbodyTest, AColliderComponentDestroyedInsideAVolumeLeavesSilently) {
  engine::Object& volumeObject = engine.world().CreateObject("volume");
  auto& volume = volumeObject.AddComponent<engine::BoxCollider>();
  volume.isTrigger = true;
  volume.size = {4, 4, 4};
  auto& recorder = volumeObject.AddComponent<Swallower>();
  recorder.destroyEntering = false;

  engine::Object& runner = engine.world().CreateObject("runner");
  auto& first = runner.AddComponent<engine::SphereCollider>();
  // Being kinematic, the runner stays at the origin, inside the volume, until the test moves it.
  runner.AddComponent<engine::Rigidbody>().isKinematic = true;
  Steps(1);
  EXPECT_THAT(recorder.entered, testing::ElementsAre("runner/Untagged"));
  engine.world().Destroy(first);
  // Lets the removal take effect while the runner is still inside; only then is it moved out, when
  // a collider still present would have raised an exit.
  Steps(1);
  runner.transform().SetPosition({0, 0, 50});
  Steps(2);
  EXPECT_TRUE(recorder.left.empty());
  EXPECT_EQ(recorder.entered.size(), 1u);
}

}  // namespace
