#pragma once
// Easing curves: map the linear progress of a tween (0 to 1) to the progress of its
// value. Every curve gives exactly 0 at 0 and 1 at 1; back and elastic overshoot in
// between.
#include <optional>
#include <string_view>

#include "engine/reflect/EnumValues.h"

namespace engine {

enum class Ease {
  // The tweening library's default easing, resolved when the tween is created.
  Default,
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The numbers content gives the curves (a number naming none is an error).
template <>
struct EnumValues<Ease> {
  static constexpr EnumValue values[] = {
      {0, "Default"},     {1, "Linear"},      {2, "InSine"},      {3, "OutSine"},       {4, "InOutSine"},
      {5, "InQuad"},      {6, "OutQuad"},     {7, "InOutQuad"},   {8, "InCubic"},       {9, "OutCubic"},
      {10, "InOutCubic"}, {11, "InQuart"},    {12, "OutQuart"},   {13, "InOutQuart"},   {14, "InQuint"},
      {15, "OutQuint"},   {16, "InOutQuint"}, {17, "InExpo"},     {18, "OutExpo"},      {19, "InOutExpo"},
      {20, "InCirc"},     {21, "OutCirc"},    {22, "InOutCirc"},  {23, "InBack"},       {24, "OutBack"},
      {25, "InOutBack"},  {26, "InElastic"},  {27, "OutElastic"}, {28, "InOutElastic"}, {29, "InBounce"},
      {30, "OutBounce"},  {31, "InOutBounce"}};
};

namespace detail {
// Out-quad inside (0, 1), in double precision like every curve.
inline double OutQuadCurve(double t) { return 1 - (1 - t) * (1 - t); }
// Every curve, for t strictly inside (0, 1).
float EvaluateInside(Ease ease, float t);
}  // namespace detail

// The eased value of `t` (clamped to 0..1). `Default` evaluates as out-quad, the
// library's own default; tweens never carry it (they resolve it when created).
// Inline for the default curve, which nearly every tween of a frame uses.
inline float Evaluate(Ease ease, float t) {
  if (!(t > 0.0f)) return 0.0f;  // also NaN
  if (t >= 1.0f) return 1.0f;
  if (ease == Ease::OutQuad) return static_cast<float>(detail::OutQuadCurve(t));
  return detail::EvaluateInside(ease, t);
}

// Names as written in content: "Linear", "InSine", "OutQuad", ... ("Default" too).
std::string_view EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace engine
