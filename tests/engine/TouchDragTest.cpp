/*
 * Drives simulated fingers through the engine's input and checks how far a dragged object moves. A
 * fixture sets up one object, the runner, with a MultiFingerUpdater and a DragTranslator, and its
 * Drag helper presses, moves and steps frames. The tests then compare the runner's position with
 * the translator's last and pending displacement. Input takes effect only when a frame runs, so a
 * press, move or release is followed by Frames before anything is read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/TouchDrag.h"
#include "engine/scene/World.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;

class TouchDragTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    engine::Object& o = engine.world().CreateObject("runner");
    updater = &o.AddComponent<engine::MultiFingerUpdater>();
    translator = &o.AddComponent<engine::DragTranslator>();
    translator->sensitivity = 5;  // a full screen width moves 5 units
    translator->damping = 0;
    runner = &o;
    Frames(1);
  }
  // A drag of finger `id` by `pixels` sideways, seen in the next frame.
  void Drag(float pixels, int id = 0) {
    // The finger is pressed, in a frame of its own, only if it isn't already down, so repeated
    // calls continue one drag. The press frame gives the move a starting point to be measured
    // from.
    engine::PointerInput& input = engine.input();
    const engine::Pointer* pointer = input.Find(id);
    if (!pointer || pointer->releasedThisFrame) {
      input.Press(id, finger[id]);
      Frames(1);
    }
    // The position is remembered between calls, so a finger pressed again starts where it last
    // stood and the new press adds no movement. With a sensitivity of 5, 108 of 1080 pixels give
    // 0.1 * 5 = 0.5 units.
    finger[id].x += pixels;
    input.MoveTo(id, finger[id]);
    Frames(1);
  }
  [[nodiscard]] float X() const { return runner->transform().position().x; }

  engine::Object* runner = nullptr;
  engine::MultiFingerUpdater* updater = nullptr;
  engine::DragTranslator* translator = nullptr;
  Vec2 finger[2] = {Vec2(500, 500), Vec2(800, 400)};
};

TEST_F(TouchDragTest, WithoutDampingTheObjectFollowsTheDragInWorldUnits) {
  Drag(108);  // a tenth of the 1080 pixel screen
  EXPECT_NEAR(X(), 0.5f, 1e-5f);
  EXPECT_NEAR(translator->lastDisplacement().x, 0.5f, 1e-5f);
  Drag(-216);
  EXPECT_NEAR(X(), -0.5f, 1e-5f);
  EXPECT_NEAR(translator->lastDisplacement().x, -1.0f, 1e-5f);
  Frames(1);  // the finger rests
  EXPECT_EQ(translator->lastDisplacement(), Vec3(0.0f));
}

TEST_F(TouchDragTest, DampingSpreadsTheDragOverFramesIndependentlyOfTheFrameRate) {
  struct Case {
    float damping;
    float step;
  };
  for (const Case& c : {Case{10, 1.0f / 60}, Case{10, 1.0f / 30}, Case{4, 1.0f / 60}}) {
    SCOPED_TRACE(c.damping);
    runner->transform().SetPosition(Vec3(0.0f));
    translator->damping = c.damping;
    // Clears what the previous case still had pending, which would otherwise be added to this
    // drag.
    translator->DropPending();
    Drag(108);
    // The drag itself runs at the fixture's default step, hence kStep here and c.step only for the
    // frames that follow.
    const float first = 0.5f * (1 - std::exp(-c.damping * kStep));
    EXPECT_NEAR(X(), first, 1e-4f);
    EXPECT_NEAR(translator->lastDisplacement().x, first, 1e-4f);
    EXPECT_NEAR(translator->pendingDisplacement().x, 0.5f - first, 1e-4f);
    // After half a second of game time the same share is left, whatever the step.
    const int frames = static_cast<int>(std::lround(0.5f / c.step));
    // Half a second is 30 frames at 1/60 and 15 at 1/30. At damping 10 a share of exp(-5), about
    // 0.7 percent, of the pending part remains; at damping 4 it is exp(-2), about 13.5 percent.
    Frames(frames, c.step);
    EXPECT_NEAR(X(), 0.5f - (0.5f - first) * std::exp(-c.damping * 0.5f), 1e-3f);
    engine.input().Release(0, finger[0]);
    Frames(1);
  }
}

TEST_F(TouchDragTest, DroppingThePendingDisplacementStopsTheObject) {
  translator->damping = 10;
  Drag(216);
  const float x = X();
  // 216 pixels are worth 1 unit. This makes sure that more than half is still pending, as
  // otherwise the drop would prove nothing.
  ASSERT_GT(translator->pendingDisplacement().x, 0.5f);
  translator->DropPending();
  Frames(10);
  EXPECT_FLOAT_EQ(X(), x);
  EXPECT_EQ(translator->lastDisplacement(), Vec3(0.0f));
}

TEST_F(TouchDragTest, ASwitchedOffTranslatorIgnoresDragsAndReportsNoDisplacement) {
  Drag(108);
  translator->SetEnabled(false);
  // No frame runs in between: switching off must clear the last displacement by itself.
  EXPECT_EQ(translator->lastDisplacement(), Vec3(0.0f));
  Drag(108);
  Drag(108);
  EXPECT_NEAR(X(), 0.5f, 1e-5f);
  // Drags while it was off are not made up for once it is on again.
  translator->SetEnabled(true);
  Frames(1);
  EXPECT_NEAR(X(), 0.5f, 1e-5f);
  Drag(108);
  EXPECT_NEAR(X(), 1.0f, 1e-5f);
}

TEST_F(TouchDragTest, ADeltaMultiplierOfZeroMakesDragsIneffective) {
  updater->deltaMultiplier = 0.5f;
  // 216 pixels halved count as 108, so the runner moves 0.5 units.
  Drag(216);
  EXPECT_NEAR(X(), 0.5f, 1e-5f);
  updater->deltaMultiplier = 0;
  Drag(500);
  Drag(-300);
  EXPECT_NEAR(X(), 0.5f, 1e-5f);
  EXPECT_EQ(translator->lastDisplacement(), Vec3(0.0f));
}

TEST_F(TouchDragTest, TheOldestFingerDownSteers) {
  Drag(108, 0);
  Drag(108, 1);  // a second finger: ignored while the first is down
  EXPECT_NEAR(X(), 0.5f, 1e-5f);
  Drag(-108, 0);
  EXPECT_NEAR(X(), 0.0f, 1e-5f);
  engine.input().Release(0, finger[0]);
  Frames(1);
  // Finger 1 was never lifted, so Drag moves it without a new press. Its 216 pixels take the
  // runner from 0 to 1.
  Drag(216, 1);  // the first one is gone: the second steers
  EXPECT_NEAR(X(), 1.0f, 1e-5f);
}

TEST_F(TouchDragTest, AnAxisConstraintKeepsTheMovementToItsAxis) {
  translator->verticalAxis = {0, 0, 1};
  auto& constraint = runner->AddComponent<engine::AxisConstraint>();
  // The axis has length 2, yet the expected x is the plain 0.5, so only its direction may matter.
  constraint.axis = {2, 0, 0};
  engine::PointerInput& input = engine.input();
  input.Press(0, {500, 500});
  Frames(1);
  input.MoveTo(0, {608, 716});
  Frames(1);
  EXPECT_NEAR(X(), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(runner->transform().position().z, 0.0f);
  // Switched off, it lets both axes through.
  constraint.SetEnabled(false);
  // Another 216 pixels upwards give exactly 1 unit of z: the vertical movement held back earlier
  // is not made up for.
  input.MoveTo(0, {608, 932});
  Frames(1);
  EXPECT_NEAR(runner->transform().position().z, 1.0f, 1e-5f);
}

TEST_F(TouchDragTest, WithoutAnUpdaterTheSteeringFingerDrivesAtFullStrength) {
  engine::Object& other = engine.world().CreateObject("other");
  auto& alone = other.AddComponent<engine::DragTranslator>();
  alone.damping = 0;
  alone.sensitivity = 10;
  updater->deltaMultiplier = 0;  // on the runner only
  // The drag reaches both translators: 0.1 * 10 = 1 unit for the other object, nothing for the
  // runner.
  Drag(108);
  EXPECT_NEAR(other.transform().position().x, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(X(), 0.0f);
}

}  // namespace
