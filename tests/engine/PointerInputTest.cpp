/*
 * Drives a PointerInput as a platform layer would: reports of presses, moves and releases come in
 * between frames, and BeginFrame turns them into the pointers the tests inspect. A pointer appears
 * at the first BeginFrame after its press, carries the movement of that frame, and is dropped one
 * frame after its release. The last test goes through Feed, which scales positions given as
 * fractions of the screen to pixels before reporting them.
 */
#include <gtest/gtest.h>

#include "engine/input/PointerInput.h"
#include "engine/input/TimedPointer.h"

namespace {

using engine::PointerInput;
using engine::Vec2;

TEST(PointerInputTest, ReportsTakeEffectAtTheNextFrameWithTheirMovement) {
  PointerInput input;
  input.Press(0, {100, 200});
  EXPECT_TRUE(input.pointers().empty()) << "nothing changes between frames";

  input.BeginFrame();
  ASSERT_EQ(input.pointers().size(), 1u);
  EXPECT_TRUE(input.pointers()[0].pressedThisFrame);
  EXPECT_EQ(input.pointers()[0].delta, Vec2(0, 0));

  input.MoveTo(0, {110, 200});
  input.MoveTo(0, {130, 190});
  input.BeginFrame();
  const engine::Pointer* finger = input.Find(0);
  ASSERT_NE(finger, nullptr);
  EXPECT_FALSE(finger->pressedThisFrame);
  // From (100, 200) by way of (110, 200) to (130, 190): the delta spans the whole frame, not just
  // the last move.
  EXPECT_EQ(finger->delta, Vec2(30, -10)) << "moves of one frame add up";
  EXPECT_EQ(finger->pressPosition, Vec2(100, 200));
  // Both moves stay separate events although their deltas are merged; the press of the earlier
  // frame is no longer listed.
  EXPECT_EQ(input.events().size(), 2u);

  input.BeginFrame();
  EXPECT_EQ(input.Find(0)->delta, Vec2(0, 0)) << "a finger at rest has no movement";

  input.Release(0, {140, 190});
  input.BeginFrame();
  ASSERT_NE(input.Find(0), nullptr) << "a released finger is seen for the frame of its release";
  EXPECT_TRUE(input.Find(0)->releasedThisFrame);
  // The release position counts as movement too: 140 - 130 = 10.
  EXPECT_EQ(input.Find(0)->delta, Vec2(10, 0));
  input.BeginFrame();
  EXPECT_EQ(input.Find(0), nullptr);
  // The last known position outlives the pointer itself.
  EXPECT_EQ(input.position(), Vec2(140, 190));
}

TEST(PointerInputTest, FingersAreOrderedByPressAndStrayReportsAreIgnored) {
  PointerInput input;
  input.MoveTo(3, {1, 1});   // never pressed
  input.Release(4, {1, 1});  // never pressed
  input.Press(2, {0, 0});
  input.Press(1, {5, 5});
  input.Press(2, {9, 9});  // already down
  input.BeginFrame();
  ASSERT_EQ(input.pointers().size(), 2u);
  // Press order decides, not the id: 2 went down before 1.
  EXPECT_EQ(input.pointers()[0].id, 2);
  EXPECT_EQ(input.pointers()[1].id, 1);
  EXPECT_LT(input.pointers()[0].pressOrder, input.pointers()[1].pressOrder);
  // The second press of a finger already down changes nothing, so (9, 9) is not taken over.
  EXPECT_EQ(input.Find(2)->position, Vec2(0, 0));
}

TEST(PointerInputTest, APressAndReleaseWithinOneFrameIsStillSeen) {
  PointerInput input;
  input.Press(0, {10, 10});
  input.Release(0, {10, 10});
  input.BeginFrame();
  ASSERT_NE(input.Find(0), nullptr);
  EXPECT_TRUE(input.Find(0)->pressedThisFrame);
  EXPECT_TRUE(input.Find(0)->releasedThisFrame);
}

TEST(PointerInputTest, TimedReportsAreFedInPixelsOfTheScreen) {
  engine::PointerInput input;
  const engine::Screen screen{1000, 2000};
  engine::Feed({0, engine::PointerPhase::Down, {0.5f, 0.25f}}, input, screen);
  engine::Feed({0, engine::PointerPhase::Move, {0.25f, 0.25f}}, input, screen);
  input.BeginFrame();
  ASSERT_NE(input.Find(0), nullptr);
  EXPECT_EQ(input.Find(0)->position, engine::Vec2(250, 500));
  // Down lands at 0.5 * 1000, 0.25 * 2000 = (500, 500); the move then shifts x to 0.25 * 1000 =
  // 250 and leaves the press position alone.
  EXPECT_EQ(input.Find(0)->pressPosition, engine::Vec2(500, 500));
  // The leading number does not choose the pointer: this report carries 1 and still releases
  // pointer 0.
  engine::Feed({1, engine::PointerPhase::Up, {0.25f, 0.25f}}, input, screen);
  input.BeginFrame();
  EXPECT_TRUE(input.Find(0)->releasedThisFrame);
}

}  // namespace
