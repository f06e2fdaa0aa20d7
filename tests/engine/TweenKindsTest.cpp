// What each kind of tween moves: positions, rotations, scales, jumps, shakes, values.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "TweenTestSupport.h"
#include "engine/tween/internal/TurnMemo.h"

namespace tween_tests {
namespace {

using TweenKinds = TweenTest;

// A world goal has to be turned into the parent's space before it can be stored. Here the parent
// sits at x 10, is turned by 90 degrees and doubles sizes, so a goal written as a local position
// would miss. World y 5 becomes local y 2.5.
TEST_F(TweenKinds, WorldMovesReachWorldTargetsUnderAMovedParent) {
  Object& parent = Make("parent");
  parent.transform().SetLocalPosition({10, 0, 0});
  parent.transform().SetLocalScale(Vec3(2));
  parent.transform().SetLocalEulerAngles({0, 90, 0});
  Object& child = engine.world().CreateObject("child", &parent.transform());
  child.transform().SetLocalPosition({1, 2, 3});

  tween::Move(child.transform(), {0, 5, 0}, 0.5f);
  Step(0.25f, 2);
  ExpectNear(child.transform().position(), {0, 5, 0});

  // Under a parent turned by 90 degrees, world x lies along the parent's local z, so this tween
  // cannot just change local x. It has to keep world y 5 and z 0 while x goes to 7.
  tween::MoveX(child.transform(), 7, 0.5f);  // one world axis; the others stay
  Step(0.25f, 2);
  ExpectNear(child.transform().position(), {7, 5, 0});
}

// Tweens of one node in the same step must each write their own axis alone. If one wrote a whole
// position from its own start, it would undo the progress of the others. From (1, 3, 2) the three
// offsets add up to (1.5, 1, 1).
TEST_F(TweenKinds, AxisTweensOfOneNodeRunSideBySide) {
  // A hand target: world y by -2, x by +0.5 and z by -1 at once, all relative.
  Object& hand = Make();
  hand.transform().SetPosition({1, 3, 2});
  tween::MoveY(hand.transform(), -2, 0.75f).SetRelative();
  tween::MoveX(hand.transform(), 0.5f, 0.75f).SetRelative();
  tween::MoveZ(hand.transform(), -1, 0.75f).SetRelative();
  Step(0.25f, 3);
  ExpectNear(hand.transform().position(), {1.5f, 1, 1});

  // Onto the seat: local z and local y, each over its own tween.
  Object& runner = Make("runner");
  // No tween touches x, so the 4 must still be there at the end.
  runner.transform().SetLocalPosition({4, 1, -1});
  tween::MoveLocalZ(runner.transform(), 0.342f, 0.5f);
  tween::MoveLocalY(runner.transform(), -0.375f, 0.5f);
  Step(0.25f, 2);
  ExpectNear(runner.transform().localPosition(), {4, -0.375f, 0.342f});
}

// The start is read when the delay runs out, not when the tween is made. The node is lifted to 6
// during the delay, so the sink ends at 6 - 10 = -4; a start read at creation would give 4 - 10 =
// -6.
TEST_F(TweenKinds, RelativeWorldHeightSinksFromWhereTheNodeIsAfterTheDelay) {
  Object& step = Make();
  step.transform().SetPosition({0, 4, 0});
  tween::MoveY(step.transform(), -10, 0.5f).SetRelative().SetDelay(0.5f);
  Step(0.25f);
  step.transform().SetPosition({0, 6, 0});
  // With the first step this makes 1 s: 0.5 s of delay and 0.5 s of movement.
  Step(0.25f, 3);
  ExpectNear(step.transform().position(), {0, -4, 0});
}

// Shortest way versus the Euler angles as given (beyond-360).
struct RotationCase {
  // Becomes part of the gtest test name, so it must be unique in the table and hold just letters,
  // digits or underscores.
  const char* name;
  float fromYaw;
  float toYaw;
  RotateMode mode;
  float midYaw;  // at half time, linear
};

// gtest finds this by argument lookup and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class RotationWays : public TweenTest, public testing::WithParamInterface<RotationCase> {};

// Angles between rotations are compared rather than Euler values, so 350 and -10 degrees count as
// the same. The way taken shows at half time alone, because both modes end in the same
// orientation.
TEST_P(RotationWays, HalfwayShowsTheWayTakenAndBothArriveAtTheTarget) {
  const RotationCase& c = GetParam();
  Object& node = Make();
  node.transform().SetLocalEulerAngles({0, c.fromYaw, 0});
  tween::RotateLocal(node.transform(), {0, c.toYaw, 0}, 1, c.mode).SetEase(Ease::Linear);
  Step(0.5f);
  EXPECT_LT(Degrees(node.transform().localRotation(), QuatFromEuler({0, c.midYaw, 0})), 1e-3f);
  Step(0.5f);
  EXPECT_LT(Degrees(node.transform().localRotation(), QuatFromEuler({0, c.toYaw, 0})), 1e-3f);
}

// From 0 to 270 the short way is -90, so half time shows -45, which is 315; the angles as given
// show 135. From 10 to 350 the short way is -20 through 0, while the long one passes 10 + 340 / 2
// = 180. The last case runs downwards: 350 - 170 / 2 = 265.
const RotationCase kRotations[] = {
    {"ShortestTurnsBack", 0, 270, RotateMode::Shortest, 315},
    {"Beyond360TurnsForward", 0, 270, RotateMode::Beyond360, 135},
    {"ShortestCrossesZero", 10, 350, RotateMode::Shortest, 0},
    {"Beyond360GoesTheLongWay", 10, 350, RotateMode::Beyond360, 180},
    {"TurnBackFromAlmostFull", 350, 180, RotateMode::Beyond360, 265},
};

INSTANTIATE_TEST_SUITE_P(Modes, RotationWays, testing::ValuesIn(kRotations),
                         [](const auto& info) { return std::string(info.param.name); });

// A full turn begins and ends in the same orientation, so the angle must be kept as a number; two
// end rotations alone would show no movement. The chair passes 30 + 90 = 120 and 30 + 180 = 210
// and ends at 390, which is 30 again.
TEST_F(TweenKinds, RelativeRotationsTurnFromTheStartAngles) {
  Object& chair = Make("chair");
  chair.transform().SetEulerAngles({0, 30, 0});
  tween::Rotate(chair.transform(), {0, 360, 0}, 1, RotateMode::Beyond360).SetRelative().SetEase(Ease::Linear);
  Object& coin = Make("coin");
  tween::RotateLocalBy(coin.transform(), 360, {0, 1, 0}, 1).SetEase(Ease::Linear);
  Step(0.25f);
  EXPECT_LT(Degrees(chair.transform().rotation(), QuatFromEuler({0, 120, 0})), 1e-3f);
  EXPECT_LT(Degrees(coin.transform().localRotation(), QuatFromEuler({0, 90, 0})), 1e-3f);
  Step(0.25f);
  EXPECT_LT(Degrees(chair.transform().rotation(), QuatFromEuler({0, 210, 0})), 1e-3f);
  EXPECT_LT(Degrees(coin.transform().localRotation(), QuatFromEuler({0, 180, 0})), 1e-3f);
  Step(0.5f);  // a full turn ends where it began
  EXPECT_LT(Degrees(chair.transform().rotation(), QuatFromEuler({0, 30, 0})), 1e-3f);
  EXPECT_LT(Degrees(coin.transform().localRotation(), kIdentityRotation), 1e-3f);
}

TEST_F(TweenKinds, SpinsInStepAndOutOfStepEachTurnTheirOwnNode) {
  // Spins share the turn worked out last: nodes with other starts, or a spin begun a
  // frame later, must still each show their own rotation.
  Object& upright = Make("upright");
  Object& tipped = Make("tipped");
  // A start that differs from the identity makes the order of multiplication visible: the turn
  // goes on the left of the start rotation.
  tipped.transform().SetLocalEulerAngles({90, 0, 0});
  Object& late = Make("late");
  const auto spin = [](Object& node) {
    // The loops are endless, so the spin goes on after its 1 s. Each loop adds another 360
    // degrees, which leaves no jump where one loop meets the next.
    tween::RotateLocalBy(node.transform(), 360, {0, 1, 0}, 1).SetLoops(-1, LoopType::Incremental).SetEase(Ease::Linear);
  };
  spin(upright);
  spin(tipped);
  Step(0.125f);
  spin(late);
  // At 360 degrees a second, the first two have run 0.5 s, which is 180 degrees, and the late one
  // 0.375 s, which is 135.
  Step(0.125f, 3);  // upright and tipped a half turn in, late 135 degrees
  EXPECT_LT(Degrees(upright.transform().localRotation(), QuatFromEuler({0, 180, 0})), 1e-3f);
  EXPECT_LT(Degrees(tipped.transform().localRotation(), QuatFromEuler({0, 180, 0}) * QuatFromEuler({90, 0, 0})), 1e-3f);
  EXPECT_LT(Degrees(late.transform().localRotation(), QuatFromEuler({0, 135, 0})), 1e-3f);
  Step(0.125f, 8);  // a whole turn more, past the loop's end
  EXPECT_LT(Degrees(upright.transform().localRotation(), QuatFromEuler({0, 180, 0})), 1e-3f);
  EXPECT_LT(Degrees(late.transform().localRotation(), QuatFromEuler({0, 135, 0})), 1e-3f);
}

// The memo may return a kept result only when all three inputs match the last ones bit for bit.
// One that compared too loosely would hand out a stale rotation.
TEST(TurnMemo, GivesTheBitsOfAFreshTurnAsItsInputsChange) {
  struct Input {
    float radians;
    Vec3 axis;
    Quat start;
  };
  const Quat tipped = QuatFromEuler({90, 0, 0});
  // The order of the rows matters, as each is checked against what the row before left in the
  // memo. Rows three and four change just the start, row six just the sign of zero, and row seven
  // just the axis. The last row takes a very large angle.
  const Input steps[] = {
      {0.5f, {0, 1, 0}, kIdentityRotation},
      {0.5f, {0, 1, 0}, kIdentityRotation},  // kept
      {0.5f, {0, 1, 0}, tipped},
      {0.5f, {0, 1, 0}, kIdentityRotation},  // only the start changes
      {0.0f, {0, 1, 0}, tipped},
      {-0.0f, {0, 1, 0}, tipped},  // +0 and -0 differ
      {-0.0f, {0, 0, 1}, tipped},
      {1e6f, {0.6f, 0.8f, 0}, tipped},
  };
  // One memo serves the whole loop; a new one for each row would never have an earlier result to
  // return wrongly.
  detail::TurnMemo memo;
  for (const Input& in : steps) {
    const Quat fresh = glm::angleAxis(in.radians, in.axis) * in.start;
    // Bits are compared because == treats +0 and -0 as equal and would let a result with the wrong
    // zero signs through.
    EXPECT_TRUE(SameBits(memo.Of(in.radians, in.axis, in.start), fresh)) << "at " << in.radians << " radians";
  }
}

TEST_F(TweenKinds, ScaleUniformlyPerAxisAndAsAYoyo) {
  Object& icon = Make("icon");
  icon.transform().SetLocalScale({0.2f, 0.1f, 0.1f});
  // A single number is the goal for all three axes, so the uneven start still shrinks to zero on
  // each.
  tween::Scale(icon.transform(), 0, 0.5f);
  Step(0.25f, 2);
  ExpectNear(icon.transform().localScale(), Vec3(0));

  // Stretch and back: (x, 1.25 y, z) played twice as a yoyo.
  Object& debt = Make("debt");
  debt.transform().SetLocalScale({2, 2, 2});
  // The duration is that of one loop: 0.25 s out and 0.25 s back, 0.5 s in all.
  tween::Scale(debt.transform(), {2, 2.5f, 2}, 0.25f).SetLoops(2, LoopType::Yoyo).SetEase(Ease::Linear);
  Step(0.25f);
  ExpectNear(debt.transform().localScale(), {2, 2.5f, 2});
  Step(0.25f);
  ExpectNear(debt.transform().localScale(), {2, 2, 2});

  // This node keeps its initial scale of 1, so x and z show that the y tween leaves them alone.
  Object& bar = Make("bar");
  tween::ScaleY(bar.transform(), 3, 0.5f);
  Step(0.25f, 2);
  ExpectNear(bar.transform().localScale(), {1, 3, 1});
}

TEST_F(TweenKinds, AJumpRisesItsPowerAboveTheStraightLineAndLands) {
  Object& node = Make();
  // After the target come the power, the number of jumps and the duration. The height over the
  // line follows 4 * power * t * (1 - t): a quarter of the way along, 4 * 2 * 0.25 * 0.75 = 1.5.
  tween::Jump(node.transform(), {4, 0, 0}, 2, 1, 1).SetEase(Ease::Linear);
  Step(0.25f);
  ExpectNear(node.transform().position(), {1, 1.5f, 0});
  Step(0.25f);
  ExpectNear(node.transform().position(), {2, 2, 0});  // the apex
  Step(0.5f);
  ExpectNear(node.transform().position(), {4, 0, 0});

  // Two jumps: two apexes and a touch-down between them.
  Object& twice = Make("twice");
  // Each jump takes half of the duration, so 0.25 s is the apex of the first one and 0.5 s is the
  // touch-down between them.
  tween::Jump(twice.transform(), {0, 0, 4}, 1, 2, 1).SetEase(Ease::Linear);
  Step(0.25f);
  ExpectNear(twice.transform().position(), {0, 1, 1});
  Step(0.25f);
  ExpectNear(twice.transform().position(), {0, 0, 2});
}

TEST_F(TweenKinds, ADownhillJumpWithTheDefaultEasingPeaksAtItsPower) {
  // A dropped paper: 2 below and 5 behind, power 3.
  Object& paper = Make();
  paper.transform().SetPosition({0, 3, 0});
  bool landed = false;
  tween::Jump(paper.transform(), {1, 1, -5}, 3, 1, 2).OnComplete([&] { landed = true; });
  // Lower than any height the jump reaches, so the first sample replaces it.
  float highest = -100;
  for (int i = 0; i < 128; ++i) {
    // 1/64 is exact in binary, so 128 steps add up to exactly 2 s and the jump lands on the last
    // one.
    Step(1.0f / 64);
    // Height above the straight line from start to target, at this point of the way.
    const Vec3 p = paper.transform().position();
    // z runs from 0 to -5, so -z / 5 is the eased share of the way, whatever the easing. Half way
    // along, the straight line is at 3 - 2 * 0.5 = 2, and the paper should be near y 5.
    const float along = -p.z / 5;
    highest = std::max(highest, p.y - (3 - 2 * along));
  }
  EXPECT_TRUE(landed);
  EXPECT_NEAR(highest, 3, 0.01f);
  ExpectNear(paper.transform().position(), {1, 1, -5});
}

TEST_F(TweenKinds, SnappedJumpsStayOnWholeNumbers) {
  Object& node = Make();
  // The last argument turns snapping on. It has to cover the arc's height as well as the path, so
  // all three coordinates are checked after each step.
  tween::Jump(node.transform(), {5, 0, 3}, 2.5f, 1, 1, true).SetEase(Ease::Linear);
  for (int i = 0; i < 10; ++i) {
    Step(0.1f);
    const Vec3 p = node.transform().position();
    EXPECT_EQ(p, glm::round(p));
  }
}

TEST_F(TweenKinds, AFadingShakeTurnsAwayAndComesBackToItsStartRotation) {
  Object& node = Make();
  // The start is not the identity, so a shake that came back to zero angles instead of its own
  // start would fail.
  const Quat start = QuatFromEuler({10, 20, 30});
  node.transform().SetLocalRotation(start);
  bool done = false;
  tween::ShakeRotation(node.transform(), 2, 10, 10, 90, true).OnComplete([&] { done = true; });
  float widest = 0;
  for (int i = 0; i < 64; ++i) {
    Step(1.0f / 32);
    widest = std::max(widest, Degrees(node.transform().localRotation(), start));
  }
  EXPECT_TRUE(done);
  EXPECT_GT(widest, 2.0f);
  // With 10 degrees on each of three axes the combined turn is at most about 17.32 degrees. The
  // lower bound above makes sure that the node moved at all.
  EXPECT_LT(widest, 10 * std::sqrt(3.0f) + 0.01f);  // at most the strength on each axis
  EXPECT_LT(Degrees(node.transform().localRotation(), start), 1e-3f);
}

TEST_F(TweenKinds, AnAbsurdVibratoIsCappedRatherThanAllocatedFor) {
  Object& node = Make();
  // Storage for two billion swings would exhaust memory, so the count must be limited before
  // anything is reserved. The capped shake still has to end at its start rotation.
  tween::ShakeRotation(node.transform(), 1, 10, 2'000'000'000);
  Step(0.5f, 2);
  EXPECT_LT(Degrees(node.transform().localRotation(), kIdentityRotation), 1e-3f);
}

TEST_F(TweenKinds, ShakesDrawFromTheEngineGeneratorSoASeedRepeatsThem) {
  // Each call builds its own engine from the seed and stops 0.15 s into a 0.5 s shake, where the
  // rotation still depends on the numbers drawn. The generator's next number is returned too,
  // which shows how far the shake advanced it.
  auto midShake = [](std::uint64_t seed) {
    testing_support::TempFolder folder;
    Engine e({.dataFolder = folder.path(), .seed = seed, .logToStderr = false});
    e.world().CreateScene("Shake");
    Object& node = e.world().CreateObject("node");
    tween::ShakeRotation(node.transform(), 0.5f, 50, 10, 90, true);
    e.RunFrames(3, 0.05f);
    return std::make_pair(node.transform().localRotation(), e.random().NextUInt());
  };
  const auto [a, nextA] = midShake(7);
  const auto [b, nextB] = midShake(7);
  const auto [c, nextC] = midShake(8);
  EXPECT_EQ(a, b);
  EXPECT_EQ(nextA, nextB);
  EXPECT_GT(Degrees(a, c), 1e-3f);

  // The shake consumed numbers of the world's generator.
  testing_support::TempFolder folder;
  Engine fresh({.dataFolder = folder.path(), .seed = 7, .logToStderr = false});
  // Had the shake drawn nothing, the first number of a fresh generator with the same seed would
  // equal nextA.
  EXPECT_NE(fresh.random().NextUInt(), nextA);
}

TEST_F(TweenKinds, ValueTweensReadThroughTheGetterAndWriteThroughTheSetter) {
  float money = -500;
  int writes = 0;
  // The start has to be read once and kept. The setter changes the variable that the getter reads,
  // so reading it again at every step would compound the progress. A quarter of the way gives -500
  // + 2000 * 0.25 = 0.
  tween::To([&] { return money; },
            [&](float v) {
              money = v;
              ++writes;
            },
            1500.0f, 1)
      .SetEase(Ease::Linear);
  Step(0.25f);
  EXPECT_FLOAT_EQ(money, 0);
  Step(0.75f);
  EXPECT_FLOAT_EQ(money, 1500);
  // Two steps make two writes, so creating the tween writes nothing by itself.
  EXPECT_EQ(writes, 2);

  // Integers take the nearest whole number on the way and end exactly.
  int total = 1000;
  std::vector<int> shown;
  // Relative to 1000 the goal is 1007. The quarters are 1001.75, 1003.5, 1005.25 and 1007, shown
  // as 1002, 1004, 1005 and 1007. The update callback runs after the setter, so it sees the new
  // total.
  tween::To([&] { return total; }, [&](int v) { total = v; }, 7, 1).SetRelative().SetEase(Ease::Linear).OnUpdate([&] {
    shown.push_back(total);
  });
  Step(0.25f, 4);
  EXPECT_EQ(shown, (std::vector<int>{1002, 1004, 1005, 1007}));
}

TEST_F(TweenKinds, FromToWritesItsStartAtOnce) {
  int count = 250;
  std::vector<int> seen;
  // The goal of 250 is taken from count before the start value overwrites it with 0. That first
  // write does not call the update callback, so seen holds just the two steps.
  tween::FromTo([&](int v) { count = v; }, 0, count, 0.5f).SetEase(Ease::Linear).OnUpdate([&] {
    seen.push_back(count);
  });
  EXPECT_EQ(count, 0);
  Step(0.25f, 2);
  EXPECT_EQ(seen, (std::vector<int>{125, 250}));
}

TEST_F(TweenKinds, SnappedFloatsAndColoursAreTweenedToo) {
  float gain = 0;
  tween::To([&] { return gain; }, [&](float v) { gain = v; }, 10.0f, 1).SetEase(Ease::Linear).SetSnapping();
  Color tint = Color::White();
  tween::To([&] { return tint; }, [&](Color c) { tint = c; }, Color::Clear(), 1).SetEase(Ease::Linear);
  Step(0.25f);
  EXPECT_EQ(gain, 3);  // 2.5 rounds up
  EXPECT_FLOAT_EQ(tint.r, 0.75f);
  EXPECT_FLOAT_EQ(tint.a, 0.75f);
}

// A component with a plain field, which a tween can reach through a member pointer.
struct Rig : Component {
  float weight = 0;
};

TEST_F(TweenKinds, FieldAndOwnedValueTweensAreBoundToTheirOwner) {
  Object& node = Make();
  Rig& rig = node.AddComponent<Rig>();
  // The getter below reads through this pointer, so the tween must stop calling it once the
  // component is gone.
  Rig* r = &rig;
  float noise = 0;
  int kills = 0;
  int writes = 0;
  TweenHandle field = tween::To(rig, &Rig::weight, 1.0f, 1).SetEase(Ease::Linear).OnKill([&] { ++kills; });
  // The owner is passed apart from the two functions, as the tween cannot tell from them whose
  // life it depends on. The setter writes to locals of the test, so a write after the destruction
  // would be counted.
  TweenHandle owned = tween::To(
                          rig, [r] { return r->weight; },
                          [&](float v) {
                            noise = v;
                            ++writes;
                          },
                          4.0f, 1)
                          .OnKill([&] { ++kills; });
  Step(0.25f, 2);
  EXPECT_FLOAT_EQ(rig.weight, 0.5f);
  EXPECT_EQ(writes, 2);
  // Only the component goes; its object stays alive. The tweens must therefore follow the
  // component and not the node.
  engine.world().Destroy(rig);
  EXPECT_FALSE(field.IsActive());  // the component is on its way out
  Step(0.25f);
  EXPECT_FALSE(owned.IsActive());
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(kills, 0);  // a tween whose owner is gone ends without callbacks
  (void)noise;
}

}  // namespace
}  // namespace tween_tests
