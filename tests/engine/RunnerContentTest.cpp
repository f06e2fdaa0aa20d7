// The runner's engine components as content files place them.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/camera/PerlinNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/content/AssetStreaming.h"
#include "engine/input/TouchDrag.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "tests/support/ContentSupport.h"

namespace {

using engine::Vec3;

// Fixture with an engine and a temporary content folder: tests write a scene as JSON under a key,
// or build objects by hand, and then read the components back.
class RunnerContentTest : public testing_support::EngineFixture {
 protected:
  // As a member of the derived class it is made after the base fixture's engine and destroyed
  // before it.
  testing_support::TempContent content;
};

TEST_F(RunnerContentTest, EveryComponentReadsItsFieldsByName) {
  // References such as "updater", "follow" and "lookAt" hold an object's "id", not its "name". A
  // track point may be a bare position or an object that also gives an up direction, and both
  // forms are used. Enumerations are written as numbers, checked below against their named values.
  content.Write("Scenes/Level", R"({
    "kind": "scene",
    "objects": [
      {"name": "Track", "id": "track", "components": [{"type": "Track", "fields": {
          "points": [[0, 0, 0], {"position": [0, 0, 10], "up": [0, 1, 0]}, [0, 0, 20]], "sampleSpacing": 0.2}}]},
      {"name": "Runner", "id": "runner", "components": [
          {"type": "Animator", "fields": {"defaultState": "Stand", "transitions": [{"trigger": "Sit", "state": "Sitting"}]}},
          {"type": "RigWeight", "fields": {"weight": 0.5}},
          {"type": "MultiFingerUpdater", "fields": {"deltaMultiplier": 2}},
          {"type": "DragTranslator", "fields": {"updater": "runner", "sensitivity": 7, "damping": 3,
              "horizontalAxis": [1, 0, 0], "verticalAxis": [0, 0, 0]}},
          {"type": "AxisConstraint", "fields": {"axis": [1, 0, 0]}}]},
      {"name": "Chair", "components": [{"type": "Rigidbody", "fields": {
          "isKinematic": true, "useGravity": true, "mass": 3, "drag": 0.1, "velocity": [0, 0, 0]}}]},
      {"name": "Game Cam", "components": [
          {"type": "VirtualCamera", "fields": {"priority": 10, "follow": "runner", "lookAt": "runner",
              "followOffset": [0, 4, -6], "followSpace": 0, "lookAtOffset": [0, 1, 0], "fieldOfView": 55}},
          {"type": "PerlinNoise", "fields": {"amplitudeGain": 0, "frequencyGain": 1, "positionAmplitude": [0, 0, 0],
              "rotationAmplitude": [1, 1, 1], "frequency": 2, "seed": 9}}]},
      {"name": "Main Camera", "components": [{"type": "Camera"},
          {"type": "CameraBrain", "fields": {"blendTime": 1.5, "blendEase": 10}}]}
    ]})");
  // Builds the scene within the call, so its fields and references can be read before any frame
  // has run.
  engine::Scene& scene = engine.world().OpenScene(engine::AssetStreaming::Current().BuildSceneNow("Scenes/Level"));
  auto* track = scene.Find("Track")->GetComponent<engine::Track>();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->points.size(), 3u);
  // Two straight pieces of 10 each.
  EXPECT_NEAR(track->length(), 20, 1e-3f);
  engine::Object& runner = *scene.Find("Runner");
  EXPECT_EQ(runner.GetComponent<engine::Animator>()->state(), "Stand");
  EXPECT_FLOAT_EQ(runner.GetComponent<engine::RigWeight>()->weight(), 0.5f);
  // Both sides are addresses: the id names an object, and the field resolves to that object's
  // component of the type it needs.
  EXPECT_EQ(runner.GetComponent<engine::DragTranslator>()->updater.get(),
            runner.GetComponent<engine::MultiFingerUpdater>());
  EXPECT_FLOAT_EQ(runner.GetComponent<engine::DragTranslator>()->sensitivity, 7);
  EXPECT_TRUE(scene.Find("Chair")->GetComponent<engine::Rigidbody>()->isKinematic);
  auto* cam = scene.Find("Game Cam")->GetComponent<engine::VirtualCamera>();
  // The same id yields a transform here, because that is what this field holds.
  EXPECT_EQ(cam->follow.get(), &runner.transform());
  EXPECT_EQ(cam->followSpace, engine::FollowSpace::World);
  EXPECT_EQ(scene.Find("Game Cam")->GetComponent<engine::PerlinNoise>()->seed, 9);
  EXPECT_EQ(scene.Find("Main Camera")->GetComponent<engine::CameraBrain>()->blendEase, engine::Ease::InOutCubic);

  // The camera moves only when a frame runs, so the position is read after one.
  Frames(1);
  // The runner stands at the origin, so the follow offset is the whole answer. It can be compared
  // exactly because the noise has a gain of 0, and the first view is taken at once in spite of the
  // blend time of 1.5.
  EXPECT_EQ(scene.Find("Main Camera")->transform().position(), Vec3(0, 4, -6));
}

TEST_F(RunnerContentTest, ACopiedTrackAnswersForItsOwnPlacement) {
  engine::Object& original = engine.world().CreateObject("track");
  original.AddComponent<engine::Track>().SetPoints({{Vec3(0, 0, 0)}, {Vec3(0, 0, 10)}});
  // Asked before the copy is made, so anything the track has worked out by now must not make the
  // copy answer with the original's place.
  EXPECT_NEAR(original.GetComponent<engine::Track>()->Evaluate(1).position.z, 10, 1e-4f);
  engine::Object& copy = engine.world().Instantiate(original, Vec3(100, 0, 0), engine::kIdentityRotation);
  auto* track = copy.GetComponent<engine::Track>();
  ASSERT_NE(track, nullptr);
  // The points keep x = 0 relative to the object; the 100 comes from where the copy was placed.
  // Evaluate therefore answers in world space.
  EXPECT_NEAR(track->Evaluate(1).position.x, 100, 1e-4f);
  // Placing the copy must leave the original's answers alone.
  EXPECT_NEAR(original.GetComponent<engine::Track>()->Evaluate(1).position.x, 0, 1e-4f);
}

}  // namespace
