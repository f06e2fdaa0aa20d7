/*
 * Computes the easing curves and converts between curves and their names. Evaluate in the header
 * answers the two ends and out-quad itself, and sends other curves through EvaluateInside to
 * Curve, which works in double precision. The name functions share one table, searched from front
 * to back.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr double kPi = std::numbers::pi;
// Sets how far the back curves overshoot: InBack at t = 0.5 gives about -0.088.
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;
// Multiplied by 10t, this makes one oscillation last 0.3 of the tween; the in-out constant, with
// 20t, makes it 0.225.
constexpr double kElastic = 2 * kPi / 3;
constexpr double kElasticInOut = 2 * kPi / 4.5;

double OutBounce(double t) {
  constexpr double n = 7.5625;
  constexpr double d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

// t strictly inside (0, 1).
double Curve(Ease ease, double t) {
  using std::pow;
  // Out curves mirror their in curves as 1 - in(1 - t). In-out curves run the in shape at half
  // size up to 0.5 and the mirrored one after it: InOutQuad gives 0.125 at 0.25 and 0.875 at 0.75.
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::Default:
    case Ease::OutQuad: return detail::OutQuadCurve(t);
    case Ease::InOutQuad: return t < 0.5 ? 2 * t * t : 1 - pow(-2 * t + 2, 2) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - pow(1 - t, 3);
    case Ease::InOutCubic: return t < 0.5 ? 4 * t * t * t : 1 - pow(-2 * t + 2, 3) / 2;
    case Ease::InQuart: return pow(t, 4);
    case Ease::OutQuart: return 1 - pow(1 - t, 4);
    case Ease::InOutQuart: return t < 0.5 ? 8 * pow(t, 4) : 1 - pow(-2 * t + 2, 4) / 2;
    case Ease::InQuint: return pow(t, 5);
    case Ease::OutQuint: return 1 - pow(1 - t, 5);
    case Ease::InOutQuint: return t < 0.5 ? 16 * pow(t, 5) : 1 - pow(-2 * t + 2, 5) / 2;
    // Would give about 0.001 at t = 0, not 0, which is why the ends must be handled before this
    // function.
    case Ease::InExpo: return pow(2, 10 * t - 10);
    case Ease::OutExpo: return 1 - pow(2, -10 * t);
    case Ease::InOutExpo: return t < 0.5 ? pow(2, 20 * t - 10) / 2 : (2 - pow(2, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - pow(-2 * t + 2, 2)) + 1) / 2;
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: return 1 + (kBack + 1) * pow(t - 1, 3) + kBack * pow(t - 1, 2);
    case Ease::InOutBack:
      return t < 0.5 ? (pow(2 * t, 2) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                     : (pow(2 * t - 2, 2) * ((kBackInOut + 1) * (t * 2 - 2) + kBackInOut) + 2) / 2;
    // The phase shift puts the sine at its peak where the envelope is largest, so the curve
    // arrives at 1 when t reaches 1.
    case Ease::InElastic: return -pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * kElastic);
    case Ease::OutElastic: return pow(2, -10 * t) * std::sin((t * 10 - 0.75) * kElastic) + 1;
    case Ease::InOutElastic:
      // Both halves give 0.5 at the middle, where the sine's argument is -pi/2.
      return t < 0.5 ? -(pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * kElasticInOut)) / 2
                     : (pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * kElasticInOut)) / 2 + 1;
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only by a value outside the enum, which then eases linearly.
  return t;
}

// Keep the size equal to the number of entries: a larger size pads the array with empty names,
// which EaseFromName would match for an empty string. A new curve also needs its entry in
// EnumValues.
constexpr std::array<std::pair<Ease, std::string_view>, 32> kNames{{
    {Ease::Default, "Default"},
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},
    {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},
    {Ease::OutQuart, "OutQuart"},
    {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"},
    {Ease::OutQuint, "OutQuint"},
    {Ease::InOutQuint, "InOutQuint"},
    {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},
    {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},
    {Ease::OutCirc, "OutCirc"},
    {Ease::InOutCirc, "InOutCirc"},
    {Ease::InBack, "InBack"},
    {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},
    {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"},
    {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBounce, "InBounce"},
    {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
}};

}  // namespace

float detail::EvaluateInside(Ease ease, float t) { return static_cast<float>(Curve(ease, t)); }

// An unlisted value reads as "Linear", in line with Curve's fallback.
std::string_view EaseName(Ease ease) {
  for (const auto& [e, name] : kNames) {
    if (e == ease) return name;
  }
  return "Linear";
}

// The match is exact and case-sensitive; an unknown name gives nullopt instead of a fallback
// curve, so the caller decides.
std::optional<Ease> EaseFromName(std::string_view name) {
  for (const auto& [e, n] : kNames) {
    if (n == name) return e;
  }
  return std::nullopt;
}

}  // namespace engine
