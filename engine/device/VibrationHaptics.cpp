/*
 * Looks up each requested haptic by name in a fixed table and hands its pulse timings to the
 * vibrate callback. Requests go to the tracing base class first, so they are passed on there even
 * when the callback is unset or the name has no pattern. Continuous requests skip the table and
 * become a single pulse.
 */
#include "engine/device/VibrationHaptics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace engine {

namespace {

// Impacts are single taps, heavier ones longer; notifications are short rhythms.
constexpr std::array<int, 1> kSelection{8};
constexpr std::array<int, 1> kLight{12};
constexpr std::array<int, 1> kSoft{18};
constexpr std::array<int, 1> kMedium{25};
constexpr std::array<int, 1> kRigid{30};
constexpr std::array<int, 1> kHeavy{40};
constexpr std::array<int, 3> kSuccess{20, 60, 30};
constexpr std::array<int, 3> kWarning{40, 80, 40};
constexpr std::array<int, 5> kFailure{50, 60, 50, 60, 90};

constexpr std::array<std::pair<std::string_view, std::span<const int>>, 9> kPatterns{{
    {"Selection", kSelection},
    {"Success", kSuccess},
    {"Warning", kWarning},
    {"Failure", kFailure},
    {"LightImpact", kLight},
    {"MediumImpact", kMedium},
    {"HeavyImpact", kHeavy},
    {"RigidImpact", kRigid},
    {"SoftImpact", kSoft},
}};

}  // namespace

std::span<const int> VibrationPattern(std::string_view kindName) {
  for (const auto& [name, pattern] : kPatterns) {
    if (name == kindName) return pattern;
  }
  return {};
}

void VibrationHapticsDevice::Play(int kind, std::string_view name) {
  TraceHapticsDevice::Play(kind, name);
  const std::span<const int> pattern = VibrationPattern(name);
  // An empty pattern would stop the running vibration, so an unknown name is not passed on.
  if (!pattern.empty() && vibrate_) vibrate_(pattern);
}

void VibrationHapticsDevice::PlayContinuous(int kind, std::string_view name, float intensity, float sharpness,
                                            float seconds) {
  TraceHapticsDevice::PlayContinuous(kind, name, intensity, sharpness, seconds);
  // The negated comparisons turn away NaN as well as zero and negative values.
  if (!vibrate_ || !(intensity > 0) || !(seconds > 0)) return;
  // Rounding up gives 0.0004 s a 1 ms pulse; capping before the cast to int keeps huge lengths in
  // range, so 7 s gives 5000.
  const double ms = std::min<double>(kMaxContinuousVibrationMs, std::ceil(static_cast<double>(seconds) * 1000.0));
  const std::array<int, 1> pulse{static_cast<int>(ms)};
  vibrate_(pulse);
}

void VibrationHapticsDevice::Stop() {
  TraceHapticsDevice::Stop();
  if (vibrate_) vibrate_({});
}

}  // namespace engine
