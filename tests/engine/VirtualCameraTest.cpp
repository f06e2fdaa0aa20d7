/*
 * Checks how virtual cameras steer the one real camera. The fixture puts a Camera and a
 * CameraBrain on the same object; a test then adds virtual cameras, changes a priority, an enabled
 * state or a target, steps frames and reads where the real camera ended up. The brain reacts when
 * a frame is stepped, so a change has to be followed by Frames before it can be checked. The shake
 * tests build on the same fixture and add PerlinNoise to the virtual camera's object, which
 * disturbs the real camera and leaves the virtual one in place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/PerlinNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/scene/World.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class VirtualCameraTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    engine::Object& eye = engine.world().CreateObject("Main Camera");
    camera = &eye.AddComponent<engine::Camera>();
    brain = &eye.AddComponent<engine::CameraBrain>();
    // Two seconds are 120 frames of 1/60 s, which the blend tests count on: 30 frames are a
    // quarter and 60 are the middle.
    brain->blendTime = 2;
    brain->blendEase = engine::Ease::InOutCubic;
  }
  engine::VirtualCamera& MakeCamera(const char* name, int priority, Vec3 position, float fov = 60) {
    engine::Object& o = engine.world().CreateObject(name);
    o.transform().SetPosition(position);
    auto& v = o.AddComponent<engine::VirtualCamera>();
    // Set after the component is added but before the next frame, which is when the brain compares
    // priorities.
    v.priority = priority;
    v.fieldOfView = fov;
    return v;
  }
  [[nodiscard]] Vec3 Eye() const { return camera->transform().position(); }

  engine::Camera* camera = nullptr;
  engine::CameraBrain* brain = nullptr;
};

TEST_F(VirtualCameraTest, TheHighestPriorityDrivesTheCameraFromTheFirstFrame) {
  MakeCamera("low", 5, {10, 0, 0}, 40);
  engine::VirtualCamera& high = MakeCamera("high", 10, {0, 3, -8}, 50);
  // Added last with a priority in between, so neither the order of creation nor the latest arrival
  // can explain the result.
  MakeCamera("middle", 7, {20, 0, 0});
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), &high);
  EXPECT_FALSE(brain->isBlending());  // the first view is taken at once
  ExpectNear(Eye(), {0, 3, -8}, 1e-5f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 50);
}

TEST_F(VirtualCameraTest, ARaisedPriorityBlendsOverWithEaseInOut) {
  MakeCamera("game", 10, {0, 0, 0}, 40);
  engine::VirtualCamera& end = MakeCamera("end", 1, {10, 0, 0}, 80);
  Frames(1);
  end.priority = 11;
  Frames(1);  // the switch: the view starts where it was
  // The live camera changes at the switch, although the picture has not moved yet; it names the
  // camera being blended to.
  EXPECT_EQ(brain->liveCamera(), &end);
  EXPECT_TRUE(brain->isBlending());
  ExpectNear(Eye(), {0, 0, 0}, 1e-5f);

  Frames(30, 1.0f / 60);  // a quarter of the blend: ease-in-out is still slow
  // The cubic ease gives 4 * 0.25^3 = 0.0625 at a quarter, so x is about 0.625, well under the 2.5
  // of a straight line.
  EXPECT_NEAR(Eye().x, 10 * engine::Evaluate(engine::Ease::InOutCubic, 0.25f), 1e-3f);
  EXPECT_LT(Eye().x, 2.5f);
  Frames(30, 1.0f / 60);  // midway
  EXPECT_NEAR(Eye().x, 5, 1e-3f);
  // The field of view blends with the position: halfway between 40 and 80.
  EXPECT_NEAR(camera->fieldOfView, 60, 1e-3f);
  // With the two runs of 30 before it this makes 120 frames, the full blend time.
  Frames(60, 1.0f / 60);
  EXPECT_FALSE(brain->isBlending());
  ExpectNear(Eye(), {10, 0, 0}, 1e-5f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 80);
}

TEST_F(VirtualCameraTest, AHiddenOrDisabledCameraIsIgnored) {
  engine::VirtualCamera& low = MakeCamera("low", 5, {10, 0, 0});
  engine::VirtualCamera& high = MakeCamera("high", 20, {0, 0, 0});
  // Hides the whole object; further down the component alone is disabled. Either one takes the
  // camera out of the choice.
  high.object().SetActive(false);
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), &low);
  ExpectNear(Eye(), {10, 0, 0}, 1e-5f);

  high.object().SetActive(true);
  Frames(1);
  // Just the live camera is checked here, since the view has only begun its two-second blend.
  EXPECT_EQ(brain->liveCamera(), &high);
  high.SetEnabled(false);
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), &low);
  // Destroyed, it is gone for good.
  engine.world().Destroy(low.object());
  Frames(1);
  // The other camera is still disabled, so no candidate is left and the brain reports null.
  EXPECT_EQ(brain->liveCamera(), nullptr);
}

TEST_F(VirtualCameraTest, AmongEqualPrioritiesTheOneEnabledLastWins) {
  MakeCamera("first", 10, {1, 0, 0});
  engine::VirtualCamera& second = MakeCamera("second", 10, {2, 0, 0});
  Frames(1);
  // Both have priority 10 and each is enabled as it is added, so the later one is live.
  EXPECT_EQ(brain->liveCamera(), &second);
}

TEST_F(VirtualCameraTest, ABlendFollowsTheMovingCameraItLeaves) {
  engine::Object& runner = engine.world().CreateObject("runner");
  engine::VirtualCamera& game = MakeCamera("game", 10, {0, 0, 0});
  game.follow = &runner.transform();
  game.followOffset = {0, 2, -5};
  engine::VirtualCamera& end = MakeCamera("end", 1, {0, 2, 20});
  Frames(1);
  ExpectNear(Eye(), {0, 2, -5}, 1e-5f);
  end.priority = 11;
  // Starts the blend while the runner is still at the origin; it moves only afterwards.
  Frames(1);
  runner.transform().SetPosition({0, 0, 10});
  Frames(60, 1.0f / 60);  // midway: between the game camera now (z 5) and the end camera (z 20)
  // The game camera is now at 10 - 5 = 5, and halfway to 20 is 12.5. A blend from the place it
  // left at the switch, z -5, would give 7.5.
  EXPECT_NEAR(Eye().z, 12.5f, 1e-3f);
}

TEST_F(VirtualCameraTest, FollowOffsetTurnsWithTheTargetAndLookAtAimsTheCamera) {
  engine::Object& runner = engine.world().CreateObject("runner");
  runner.transform().SetPosition({5, 0, 5});
  runner.transform().SetEulerAngles({0, 90, 0});  // facing world +x
  engine::VirtualCamera& v = MakeCamera("game", 10, {0, 0, 0});
  v.follow = &runner.transform();
  v.lookAt = &runner.transform();
  // Turned by 90 degrees about y, this offset becomes (-4, 0, 0), which puts the eye at (1, 0, 5),
  // behind the runner.
  v.followOffset = {0, 0, -4};
  Frames(1);
  ExpectNear(Eye(), {1, 0, 5}, 1e-4f);
  ExpectNear(camera->transform().forward(), {1, 0, 0}, 1e-4f);
  ExpectNear(v.transform().position(), {1, 0, 5}, 1e-4f);  // the virtual camera's object moves too

  // In world space the offset is not turned: (5, 0, 5) plus (0, 0, -4) is (5, 0, 1), and the
  // runner then lies towards +z.
  v.followSpace = engine::FollowSpace::World;
  Frames(1);
  ExpectNear(Eye(), {5, 0, 1}, 1e-4f);
  ExpectNear(camera->transform().forward(), {0, 0, 1}, 1e-4f);
}

// A view that stays the same is placed again as soon as its object, an ancestor of
// it or the real camera was moved by something else.
TEST_F(VirtualCameraTest, AStillViewIsPlacedAgainAfterItsObjectOrAParentMoved) {
  engine::Object& target = engine.world().CreateObject("target");
  target.transform().SetPosition({0, 0, 10});
  engine::Object& rig = engine.world().CreateObject("rig");
  engine::VirtualCamera& v = MakeCamera("game", 10, {0, 0, 0});
  v.transform().SetParent(&rig.transform());
  v.follow = &target.transform();
  v.followSpace = engine::FollowSpace::World;
  v.followOffset = {0, 2, -5};
  v.lookAt = &target.transform();
  // The target at (0, 0, 10) plus the offset (0, 2, -5). From there the target lies along (0, -2,
  // 5), which gives the facing below.
  const Vec3 place(0, 2, 5);
  const Vec3 facing = glm::normalize(Vec3(0, -2, 5));
  // Checks the virtual camera's own object as well as the real camera, since either can be moved
  // away on its own.
  const auto expectPlaced = [&] {
    ExpectNear(v.transform().position(), place, 1e-4f);
    ExpectNear(v.transform().forward(), facing, 1e-4f);
    ExpectNear(Eye(), place, 1e-4f);
    ExpectNear(camera->transform().forward(), facing, 1e-4f);
  };
  // In the second frame nothing has changed since the first, so the view counts as still before
  // the disturbances begin.
  Frames(2);
  expectPlaced();
  // Moving and turning the parent carries the virtual camera along; the next frame has to bring it
  // back to the same world placement.
  rig.transform().SetPosition({4, 0, 0});
  rig.transform().SetEulerAngles({0, 30, 0});
  Frames(1);
  expectPlaced();
  v.transform().SetPosition({9, 9, 9});
  Frames(1);
  expectPlaced();
  // Here the virtual camera is untouched and just the real camera is displaced.
  camera->transform().SetPositionAndRotation({-3, 1, 0}, engine::kIdentityRotation);
  Frames(1);
  expectPlaced();
  // Without a follow target it stays put and keeps turning to where its target is.
  v.follow = nullptr;
  // At the same height and depth as the eye and 5 to its right, so the camera has to face +x.
  target.transform().SetPosition({5, 2, 5});
  Frames(1);
  ExpectNear(v.transform().position(), place, 1e-4f);
  ExpectNear(v.transform().forward(), {1, 0, 0}, 1e-4f);
}

TEST_F(VirtualCameraTest, ABlendTimeOfZeroCuts) {
  brain->blendTime = 0;
  MakeCamera("game", 10, {0, 0, 0});
  engine::VirtualCamera& end = MakeCamera("end", 1, {10, 0, 0});
  Frames(1);
  end.priority = 11;
  // With no blend time the frame of the switch already shows the new view; a blend would still be
  // at x 0 here.
  Frames(1);
  ExpectNear(Eye(), {10, 0, 0}, 1e-5f);
}

// Camera shake ---------------------------------------------------------------------

class PerlinNoiseTest : public VirtualCameraTest {
 protected:
  // At rest the camera stands at (0, 2, 0) and looks along +z. The seed test repeats these
  // settings by hand, so a change here is needed there too.
  engine::PerlinNoise& Shaken(int seed = 0) {
    engine::VirtualCamera& v = MakeCamera("game", 10, {0, 2, 0});
    auto& noise = v.object().AddComponent<engine::PerlinNoise>();
    noise.rotationAmplitude = {2, 2, 2};
    noise.positionAmplitude = {0.3f, 0.3f, 0};
    noise.frequency = 3;
    noise.seed = seed;
    return noise;
  }
  // The camera's placement over `frames` frames.
  std::vector<Vec3> Track(int frames) {
    std::vector<Vec3> out;
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      // Position and forward are added into one vector, so a shift as well as a turn shows in it;
      // unshaken it is (0, 2, 1).
      out.push_back(Eye() + camera->transform().forward());
    }
    return out;
  }
};

TEST_F(PerlinNoiseTest, AnAmplitudeGainOfZeroGivesNoShake) {
  engine::PerlinNoise& noise = Shaken();
  noise.amplitudeGain = 0;
  for (const Vec3& p : Track(60)) ExpectNear(p, {0, 2, 1}, 1e-6f);
  EXPECT_GT(noise.phase(), 0.0);  // the noise runs on
}

TEST_F(PerlinNoiseTest, TheShakeMovesAndTurnsWithinItsAmplitudeAndNeverTheVirtualCamera) {
  engine::PerlinNoise& noise = Shaken();
  noise.amplitudeGain = 0.25f;
  float largest = 0;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    largest = std::max(largest, glm::length(Eye() - Vec3(0, 2, 0)));
    // Three axes of amplitude 2 at a gain of 0.25 add up to 1.5; a tenth of slack makes the bound
    // 1.65.
    EXPECT_LE(engine::AngleBetween(camera->transform().rotation(), engine::kIdentityRotation), 3 * 2 * 0.25f * 1.1f);
  }
  // Without this lower bound a camera that does not shake at all would pass.
  EXPECT_GT(largest, 0.005f);
  // x and y both at their full 0.075 give a distance of about 0.106, just under this bound of
  // 0.1125.
  EXPECT_LE(largest, 0.3f * 0.25f * 1.5f);
  // A tolerance of zero: the virtual camera's object may not move at all.
  ExpectNear(noise.transform().position(), {0, 2, 0}, 0);
  EXPECT_EQ(noise.transform().rotation(), engine::kIdentityRotation);
}

TEST_F(PerlinNoiseTest, TheSameSeedGivesTheSameShake) {
  Shaken(3);
  const std::vector<Vec3> first = Track(90);
  std::vector<Vec3> second;
  std::vector<Vec3> other;
  {
    // The second and third runs use an engine of their own, so matching tracks show that the shake
    // depends on the seed and not on the engine's earlier frames.
    engine::Engine again{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
    for (int seed : {3, 4}) {
      engine::Object& eye = again.world().CreateObject("eye");
      eye.AddComponent<engine::CameraBrain>();
      engine::Object& o = again.world().CreateObject("game");
      o.transform().SetPosition({0, 2, 0});
      o.AddComponent<engine::VirtualCamera>();
      auto& noise = o.AddComponent<engine::PerlinNoise>();
      noise.rotationAmplitude = {2, 2, 2};
      noise.positionAmplitude = {0.3f, 0.3f, 0};
      noise.frequency = 3;
      noise.seed = seed;
      std::vector<Vec3>& out = seed == 3 ? second : other;
      for (int i = 0; i < 90; ++i) {
        again.Step(kStep);
        out.push_back(eye.transform().position() + eye.transform().forward());
      }
      // Both objects go before the next seed's pair is made, so that the new brain has just its
      // own virtual camera to choose.
      again.world().Destroy(eye);
      again.world().Destroy(o);
      again.Step(kStep);
    }
    again.world().Shutdown();
  }
  // Compared exactly, without a tolerance: the shake has to repeat to the last bit.
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
}

TEST_F(PerlinNoiseTest, TheFrequencyGainSpeedsTheNoiseUp) {
  engine::PerlinNoise& noise = Shaken();
  noise.frequencyGain = 2;
  Frames(30, 1.0f / 60);
  // Half a second at frequency 3 and gain 2 advances the phase by 3.
  EXPECT_NEAR(noise.phase(), 0.5 * 3 * 2, 1e-4);
}

}  // namespace
