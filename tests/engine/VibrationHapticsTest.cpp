// Haptics as vibration: each one-shot kind plays its pattern, continuous haptics one
// pulse as long as asked, stop silences; every request is traced all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/VibrationHaptics.h"
#include "tests/support/EngineFixture.h"

namespace {

// Puts a vibration device in the engine's shared haptics slot. What it would vibrate lands in
// `played` and what the trace reports about haptics lands in `traced`, so a test can compare the
// two.
class VibrationHapticsTest : public testing_support::EngineFixture {
 protected:
  VibrationHapticsTest() {
    engine.trace().AddSink([this](const engine::Json& r) {
      if (r["kind"] == "haptic") traced.push_back(r);
    });
    // The span is copied into a vector because it is only a view of numbers that belong to the
    // device.
    engine::SetHapticsDevice(std::make_unique<engine::VibrationHapticsDevice>(
        [this](std::span<const int> pattern) { played.emplace_back(pattern.begin(), pattern.end()); }));
  }
  // The device's callback holds `this`, so it is replaced here, while `played` still exists;
  // members go after the destructor's body.
  ~VibrationHapticsTest() override { engine::SetHapticsDevice(nullptr); }

  std::vector<std::vector<int>> played;
  std::vector<engine::Json> traced;
};

TEST_F(VibrationHapticsTest, AOneShotKindPlaysItsPatternAndIsTraced) {
  engine::Haptics().Play(4, "LightImpact");
  ASSERT_EQ(played.size(), 1u);
  const std::span<const int> expected = engine::VibrationPattern("LightImpact");
  EXPECT_EQ(played[0], std::vector<int>(expected.begin(), expected.end()));
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0]["op"], "play");
  EXPECT_EQ(traced[0]["haptic"], "LightImpact");
}

TEST_F(VibrationHapticsTest, NoneAndUnknownKindsVibrateNothingButAreTraced) {
  engine::Haptics().Play(9, "None");
  engine::Haptics().Play(42, "Unknown");
  // Empty means the callback was not called at all. A call with an empty pattern would leave one
  // empty entry, as a stop does.
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(traced.size(), 2u);
}

TEST_F(VibrationHapticsTest, ContinuousHapticsPlayOnePulseAsLongAsAskedWithinTheLimit) {
  struct Case {
    float intensity;
    float seconds;
    std::vector<std::vector<int>> pulses;
  };
  // Seconds become whole milliseconds: 0.25 gives 250, 0.0011 is 1.1 ms and gives 2, and 60 would
  // be 60000 but is cut to the limit.
  const Case cases[] = {
      {1.0f, 0.25f, {{250}}},
      {0.3f, 0.0011f, {{2}}},  // rounded up, never a zero-length pulse
      {1.0f, 60.0f, {{engine::kMaxContinuousVibrationMs}}},
      {0.0f, 1.0f, {}},  // no intensity, no vibration
      {1.0f, 0.0f, {}},
      {1.0f, -1.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.intensity << " for " << c.seconds << " s");
    // Cleared for each case, while `traced` keeps growing, so the count at the end covers the
    // silent cases too.
    played.clear();
    engine::Haptics().PlayContinuous(5, "MediumImpact", c.intensity, 0.5f, c.seconds);
    EXPECT_EQ(played, c.pulses);
  }
  EXPECT_EQ(traced.size(), std::size(cases));
}

TEST_F(VibrationHapticsTest, StopSilencesTheDevice) {
  engine::Haptics().Play(3, "Failure");
  engine::Haptics().Stop();
  ASSERT_EQ(played.size(), 2u);
  // A stop reaches the callback as an empty pattern, after the entry for "Failure".
  EXPECT_TRUE(played[1].empty());
  EXPECT_EQ(traced.back()["op"], "stop");
}

TEST(VibrationPatternTest, PatternsAlternateOnAndOffWithPositiveTimes) {
  for (const char* name : {"Selection", "Success", "Warning", "Failure", "LightImpact", "MediumImpact", "HeavyImpact",
                           "RigidImpact", "SoftImpact"}) {
    SCOPED_TRACE(name);
    const std::span<const int> pattern = engine::VibrationPattern(name);
    ASSERT_FALSE(pattern.empty());
    // Times go on, off, on, so an odd count means the last one is a vibration and not a trailing
    // pause.
    EXPECT_EQ(pattern.size() % 2, 1u) << "a pattern ends on a vibration";
    for (const int ms : pattern) EXPECT_GT(ms, 0);
  }
  EXPECT_TRUE(engine::VibrationPattern("None").empty());
}

}  // namespace
