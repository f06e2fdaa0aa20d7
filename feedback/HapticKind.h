#pragma once
// The kinds of haptic feedback, numbered as the device's haptics layer numbers them.
#include <cstdint>
#include <string_view>

namespace DefaultNamespace {

enum class HapticKind : std::int32_t {
  Selection = 0,
  Success = 1,
  Warning = 2,
  Failure = 3,
  LightImpact = 4,
  MediumImpact = 5,
  HeavyImpact = 6,
  RigidImpact = 7,
  SoftImpact = 8,
  None = 9,
};

// "LightImpact", ...; "Unknown" for a value outside the list.
constexpr std::string_view ToString(HapticKind kind) {
  switch (kind) {
    case HapticKind::Selection: return "Selection";
    case HapticKind::Success: return "Success";
    case HapticKind::Warning: return "Warning";
    case HapticKind::Failure: return "Failure";
    case HapticKind::LightImpact: return "LightImpact";
    case HapticKind::MediumImpact: return "MediumImpact";
    case HapticKind::HeavyImpact: return "HeavyImpact";
    case HapticKind::RigidImpact: return "RigidImpact";
    case HapticKind::SoftImpact: return "SoftImpact";
    case HapticKind::None: return "None";
  }
  return "Unknown";
}

}  // namespace DefaultNamespace
