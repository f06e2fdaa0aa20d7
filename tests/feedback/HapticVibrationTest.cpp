// Every haptic kind the game plays has a vibration pattern for devices that only
// vibrate (the web build); None has none.
#include <gtest/gtest.h>

#include "engine/device/VibrationHaptics.h"
#include "feedback/HapticKind.h"

namespace {

using DefaultNamespace::HapticKind;

TEST(HapticVibrationTest, EveryKindButNoneVibrates) {
  for (std::int32_t value = 0; value <= static_cast<std::int32_t>(HapticKind::None); ++value) {
    const auto kind = static_cast<HapticKind>(value);
    SCOPED_TRACE(ToString(kind));
    EXPECT_EQ(engine::VibrationPattern(ToString(kind)).empty(), kind == HapticKind::None);
  }
}

}  // namespace
