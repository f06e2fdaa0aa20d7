// Time, delays, loops and relative targets.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "TweenTestSupport.h"
#include "engine/scene/Behaviour.h"

namespace tween_tests {
namespace {

using TweenTiming = TweenTest;

float X(Object& o) { return o.transform().localPosition().x; }

TEST_F(TweenTiming, AdvancesWithGameTimeFromTheFrameAfterItsCreation) {
  Object& node = Make();
  TweenHandle h = tween::MoveLocalX(node.transform(), 10, 1).SetEase(Ease::Linear);
  EXPECT_FLOAT_EQ(X(node), 0);  // nothing happens before the first frame
  const float expected[] = {2.5f, 5, 7.5f, 10};
  for (float x : expected) {
    EXPECT_TRUE(h.IsPlaying());
    Step(0.25f);
    EXPECT_FLOAT_EQ(X(node), x);
  }
  EXPECT_FALSE(h.IsActive());
}

// Created by a behaviour's update: the tween's first step is the next frame's.
class Starter : public Behaviour {
 public:
  Transform* node = nullptr;
  bool started = false;
  void OnUpdate() override {
    if (!started) tween::MoveLocalX(*node, 1, 1).SetEase(Ease::Linear);
    started = true;
  }
};

TEST_F(TweenTiming, TweenStartedDuringAFrameFirstMovesInTheNext) {
  Object& node = Make();
  Make("starter").AddComponent<Starter>().node = &node.transform();
  Step(0.25f);  // the behaviour's first frame: the tween is created
  EXPECT_FLOAT_EQ(X(node), 0);
  Step(0.25f, 4);
  EXPECT_FLOAT_EQ(X(node), 1);  // one second after the frame that made it
}

TEST_F(TweenTiming, GameTimeTweensFollowTheTimeScaleUnscaledOnesDoNot) {
  Object& scaled = Make("scaled");
  Object& unscaled = Make("unscaled");
  tween::MoveLocalX(scaled.transform(), 1, 1).SetEase(Ease::Linear);
  tween::MoveLocalX(unscaled.transform(), 1, 1).SetEase(Ease::Linear).SetUnscaledTime();
  engine.time().SetTimeScale(0.5f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(X(scaled), 0.25f);
  EXPECT_FLOAT_EQ(X(unscaled), 0.5f);
  engine.time().SetTimeScale(0);
  Step(0.5f);
  EXPECT_FLOAT_EQ(X(scaled), 0.25f);
  EXPECT_FLOAT_EQ(X(unscaled), 1);
}

TEST_F(TweenTiming, DelayHoldsTheStartAndRelativeTargetsCountFromItsEnd) {
  Object& node = Make();
  int starts = 0;
  TweenHandle h =
      tween::MoveLocalX(node.transform(), 1, 1).SetRelative().SetDelay(0.5f).SetEase(Ease::Linear).OnStart([&] {
        ++starts;
      });
  Step(0.25f);
  node.transform().SetLocalPosition({5, 0, 0});  // moved while the tween waits
  EXPECT_EQ(starts, 0);
  Step(0.25f);  // the delay ends: the start value is read now
  EXPECT_EQ(starts, 1);
  EXPECT_FLOAT_EQ(X(node), 5);
  Step(0.5f);
  EXPECT_FLOAT_EQ(X(node), 5.5f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(X(node), 6);
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTiming, AbsoluteTargetsTakeTheirStartAfterTheDelayToo) {
  Object& node = Make();
  tween::MoveLocalX(node.transform(), 10, 1).SetDelay(1).SetEase(Ease::Linear);
  Step(0.5f);
  node.transform().SetLocalPosition({6, 0, 0});
  Step(0.5f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(X(node), 8);  // halfway from 6, where it stood when the delay ended
}

TEST_F(TweenTiming, ZeroDurationTweenLandsAtTheNextUpdate) {
  Object& node = Make();
  node.transform().SetLocalScale(Vec3(0.2f));
  int completions = 0;
  tween::Scale(node.transform(), 1, 0).OnComplete([&] { ++completions; });
  EXPECT_FLOAT_EQ(node.transform().localScale().x, 0.2f);
  Step(0.001f);
  ExpectNear(node.transform().localScale(), Vec3(1));
  EXPECT_EQ(completions, 1);
}

// Loop counting: one loop is one play from start to end. A yoyo that goes up and
// comes back is two loops; 0 counts as 1; -1 is endless.
struct LoopCase {
  const char* name;
  int loops;
  LoopType type;
  Ease ease;
  std::vector<std::pair<float, float>> samples;  // (seconds since start, x); duration 1 s, 0 -> 1
  float completesAt;                             // negative: never
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class TweenLoops : public TweenTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, ValuesOverTimeAndCompletion) {
  const LoopCase& c = GetParam();
  Object& node = Make();
  bool complete = false;
  TweenHandle h = tween::MoveLocalX(node.transform(), 1, 1).SetEase(c.ease).SetLoops(c.loops, c.type).OnComplete([&] {
    complete = true;
  });
  float now = 0;
  for (const auto& [at, x] : c.samples) {
    while (now < at) {
      EXPECT_FALSE(complete) << "completed early, at " << now;
      Step(0.25f);
      now += 0.25f;
    }
    EXPECT_NEAR(X(node), x, 1e-5f) << "at " << at;
  }
  while (c.completesAt > 0 && now < c.completesAt) {
    EXPECT_FALSE(complete) << "completed early, at " << now;
    Step(0.25f);
    now += 0.25f;
  }
  if (c.completesAt < 0) {
    EXPECT_FALSE(complete);
    EXPECT_TRUE(h.IsPlaying());
  } else {
    EXPECT_EQ(now, c.completesAt);
    EXPECT_TRUE(complete);
    EXPECT_FALSE(h.IsActive());
  }
}

const LoopCase kLoopCases[] = {
    {"Once", 1, LoopType::Restart, Ease::Linear, {{0.5f, 0.5f}, {1, 1}}, 1},
    {"ZeroCountsAsOne", 0, LoopType::Yoyo, Ease::Linear, {{0.5f, 0.5f}, {1, 1}}, 1},
    {"RestartThreeTimes",
     3,
     LoopType::Restart,
     Ease::Linear,
     {{0.5f, 0.5f}, {1.25f, 0.25f}, {2.75f, 0.75f}, {3, 1}},
     3},
    // Three cycles of 1 s up and 1 s down: six loops, six seconds, ending at the start.
    {"YoyoThreeCycles",
     6,
     LoopType::Yoyo,
     Ease::Linear,
     {{1, 1}, {1.5f, 0.5f}, {2, 0}, {3, 1}, {4.25f, 0.25f}, {5.75f, 0.25f}, {6, 0}},
     6},
    {"YoyoTwiceIsThereAndBack", 2, LoopType::Yoyo, Ease::Linear, {{1, 1}, {1.75f, 0.25f}, {2, 0}}, 2},
    // The way back mirrors the easing: out-quad at a quarter of the way back.
    {"YoyoMirrorsTheEasing", 2, LoopType::Yoyo, Ease::OutQuad, {{0.25f, 0.4375f}, {1.25f, 0.9375f}}, 2},
    {"IncrementalGoesOnFromTheEnd", 3, LoopType::Incremental, Ease::Linear, {{1.5f, 1.5f}, {2.25f, 2.25f}, {3, 3}}, 3},
    {"EndlessYoyo", -1, LoopType::Yoyo, Ease::Linear, {{1, 1}, {2, 0}, {100.5f, 0.5f}, {101.25f, 0.75f}}, -1},
};

INSTANTIATE_TEST_SUITE_P(Counts, TweenLoops, testing::ValuesIn(kLoopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTiming, LargeFrameStepsCrossSeveralLoopsAtOnce) {
  Object& node = Make();
  tween::MoveLocalX(node.transform(), 1, 1).SetEase(Ease::Linear).SetLoops(5, LoopType::Incremental);
  Step(2.5f);
  EXPECT_FLOAT_EQ(X(node), 2.5f);
  Step(10);
  EXPECT_FLOAT_EQ(X(node), 5);
}

// An endless incremental turn (a pickup spinning for ever) keeps its exact angle
// however long it runs.
struct SpinCase {
  const char* name;
  bool eulerMode;  // relative beyond-360 Euler turn rather than a turn about an axis
};

void PrintTo(const SpinCase& c, std::ostream* os) { *os << c.name; }

class EndlessSpin : public TweenTest, public testing::WithParamInterface<SpinCase> {
 protected:
  TweenHandle Spin(Transform& t) {
    auto h = GetParam().eulerMode ? tween::RotateLocal(t, {0, 360, 0}, 5, RotateMode::Beyond360).SetRelative()
                                  : tween::RotateLocalBy(t, 360, {0, 1, 0}, 5);
    return h.SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
  }
};

TEST_P(EndlessSpin, DoesNotDriftOverALongRun) {
  Object& node = Make();
  Spin(node.transform());
  // Half an hour of frames at 60 per second.
  Step(1.0f / 60.0f, 108000);
  const double seconds = engine.time().time();
  const auto expectedYaw = static_cast<float>(360.0 * std::fmod(seconds, 5.0) / 5.0);
  EXPECT_LT(Degrees(node.transform().localRotation(), QuatFromEuler({0, expectedYaw, 0})), 0.01f);
}

TEST_P(EndlessSpin, KeepsItsAngleAfterAMillionTurns) {
  Object& node = Make();
  node.transform().SetLocalEulerAngles({0, 30, 0});
  Spin(node.transform());
  Step(5.0e6f);  // one frame of a million loops
  EXPECT_LT(Degrees(node.transform().localRotation(), QuatFromEuler({0, 30, 0})), 1e-3f);
  Step(1.25f);
  EXPECT_LT(Degrees(node.transform().localRotation(), QuatFromEuler({0, 120, 0})), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Modes, EndlessSpin,
                         testing::Values(SpinCase{"AboutAxis", false}, SpinCase{"EulerBeyond360", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tween_tests
