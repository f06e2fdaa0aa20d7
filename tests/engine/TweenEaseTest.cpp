/*
 * Checks easing curves from two sides: as plain functions of progress, and as the setting that
 * shapes a running tween. One table of reference values feeds the parameterised tests, so a curve
 * added to it gets the value, clamping and name checks together. The symmetry test needs no
 * reference values, because it compares the members of a family with each other. The last tests
 * move real objects through the engine fixture, where the default easing is a setting that tweens
 * pick up when they are made.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "TweenTestSupport.h"

namespace tween_tests {
namespace {

// One row of the table and the parameter of one test instance. Rows are brace-initialised by
// position, so the order of the members must match the columns.
struct EaseCase {
  Ease ease;
  float at25;  // value at a quarter
  float at75;  // value at three quarters
};

// Reference values of the standard curves, computed independently in double precision.
constexpr EaseCase kEases[] = {
    {Ease::Linear, 0.25f, 0.75f},
    {Ease::InSine, 0.0761205f, 0.6173166f},
    {Ease::OutSine, 0.3826834f, 0.9238795f},
    {Ease::InOutSine, 0.1464466f, 0.8535534f},
    {Ease::InQuad, 0.0625000f, 0.5625000f},
    {Ease::OutQuad, 0.4375000f, 0.9375000f},
    {Ease::InOutQuad, 0.1250000f, 0.8750000f},
    {Ease::InCubic, 0.0156250f, 0.4218750f},
    {Ease::OutCubic, 0.5781250f, 0.9843750f},
    {Ease::InOutCubic, 0.0625000f, 0.9375000f},
    {Ease::InQuart, 0.0039062f, 0.3164062f},
    {Ease::OutQuart, 0.6835938f, 0.9960938f},
    {Ease::InOutQuart, 0.0312500f, 0.9687500f},
    {Ease::InQuint, 0.0009766f, 0.2373047f},
    {Ease::OutQuint, 0.7626953f, 0.9990234f},
    {Ease::InOutQuint, 0.0156250f, 0.9843750f},
    {Ease::InExpo, 0.0055243f, 0.1767767f},
    {Ease::OutExpo, 0.8232233f, 0.9944757f},
    {Ease::InOutExpo, 0.0156250f, 0.9843750f},
    {Ease::InCirc, 0.0317542f, 0.3385622f},
    {Ease::OutCirc, 0.6614378f, 0.9682458f},
    {Ease::InOutCirc, 0.0669873f, 0.9330127f},
    {Ease::InBack, -0.0641366f, 0.1825903f},
    {Ease::OutBack, 0.8174097f, 1.0641366f},
    {Ease::InOutBack, -0.0996818f, 1.0996818f},
    {Ease::InElastic, -0.0055243f, 0.0883883f},
    {Ease::OutElastic, 0.9116117f, 1.0055243f},
    {Ease::InOutElastic, 0.0119694f, 0.9880306f},
    {Ease::InBounce, 0.0273438f, 0.5273438f},
    {Ease::OutBounce, 0.4726562f, 0.9726562f},
    {Ease::InOutBounce, 0.1171875f, 0.8828125f},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EaseCase. Without it a failure would show the raw bytes of the row.
void PrintTo(const EaseCase& c, std::ostream* os) { *os << EaseName(c.ease); }

class EaseCurve : public testing::TestWithParam<EaseCase> {};

TEST_P(EaseCurve, EndPointsAndKnownMiddleValues) {
  const EaseCase c = GetParam();
  // The end points are compared exactly, because a tween has to land on its target and not merely
  // near it. The middle values get a tolerance, since the table is rounded to seven decimals.
  EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
  EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
  EXPECT_NEAR(Evaluate(c.ease, 0.25f), c.at25, 1e-6f);
  EXPECT_NEAR(Evaluate(c.ease, 0.75f), c.at75, 1e-6f);
  // Outside 0..1 the progress is clamped.
  EXPECT_EQ(Evaluate(c.ease, -0.5f), 0.0f);
  EXPECT_EQ(Evaluate(c.ease, 1.5f), 1.0f);
}

TEST_P(EaseCurve, NameRoundTrips) {
  const Ease e = GetParam().ease;
  EXPECT_EQ(EaseFromName(EaseName(e)), e);
}

// The curve name becomes the test name, which GoogleTest requires to be unique and made of
// letters, digits or underscores. A curve can therefore have one row only.
INSTANTIATE_TEST_SUITE_P(AllCurves, EaseCurve, testing::ValuesIn(kEases),
                         [](const auto& info) { return std::string(EaseName(info.param.ease)); });

// Mirroring means In(t) + Out(1 - t) = 1. For the quad family at t = 0.25 that is 0.0625 + 0.9375.
TEST(EaseShape, InIsOutMirroredAndInOutMeetsInTheMiddle) {
  const Ease families[][3] = {
      {Ease::InSine, Ease::OutSine, Ease::InOutSine},          {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
      {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},       {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
      {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},       {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
      {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},          {Ease::InBack, Ease::OutBack, Ease::InOutBack},
      {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic}, {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
  };
  for (const auto& f : families) {
    SCOPED_TRACE(std::string(EaseName(f[0])));
    // Samples 0.05, 0.15 and so on up to 0.95. The next step would be about 1.05, so rounding in
    // the sum cannot add or drop a sample.
    for (float t = 0.05f; t < 1.0f; t += 0.1f) {
      EXPECT_NEAR(Evaluate(f[0], t) + Evaluate(f[1], 1.0f - t), 1.0f, 1e-5f);
      EXPECT_NEAR(Evaluate(f[2], t) + Evaluate(f[2], 1.0f - t), 1.0f, 1e-5f);
    }
    EXPECT_NEAR(Evaluate(f[2], 0.5f), 0.5f, 1e-6f);
  }
}

TEST(EaseNames, UnknownNameIsRejected) {
  // This begins with the valid name OutQuad, so a lookup that matched prefixes would wrongly
  // accept it.
  EXPECT_EQ(EaseFromName("OutQuadratic"), std::nullopt);
  EXPECT_EQ(EaseFromName(""), std::nullopt);
  EXPECT_EQ(EaseFromName("Default"), Ease::Default);
}

using DefaultEasing = TweenTest;

TEST_F(DefaultEasing, IsOutQuadAndConfigurable) {
  Object& a = Make("a");
  EXPECT_EQ(tween::DefaultEase(), Ease::OutQuad);
  tween::MoveLocalX(a.transform(), 1, 1);
  Step(0.5f);
  EXPECT_FLOAT_EQ(a.transform().localPosition().x, 0.75f);  // out-quad at half time

  // A new default applies to tweens created afterwards, and to Ease::Default.
  tween::SetDefaultEase(Ease::Linear);
  Object& b = Make("b");
  Object& c = Make("c");
  tween::MoveLocalX(b.transform(), 1, 1);
  // The last SetEase wins. Default resolves to the linear curve set above; had InQuad stayed, x
  // would be 0.0625 after the step below.
  tween::MoveLocalX(c.transform(), 1, 1).SetEase(Ease::InQuad).SetEase(Ease::Default);
  Step(0.25f);
  EXPECT_FLOAT_EQ(a.transform().localPosition().x, 1 - 0.25f * 0.25f);  // keeps the easing it was made with
  EXPECT_FLOAT_EQ(b.transform().localPosition().x, 0.25f);
  EXPECT_FLOAT_EQ(c.transform().localPosition().x, 0.25f);
}

TEST_F(DefaultEasing, SequencesPlayTheirTimelineLinearly) {
  Object& a = Make();
  tween::Sequence().Append(tween::MoveLocalX(a.transform(), 1, 1).SetEase(Ease::Linear)).AppendInterval(1);
  Step(0.5f);
  EXPECT_FLOAT_EQ(a.transform().localPosition().x, 0.5f);
}

}  // namespace
}  // namespace tween_tests
