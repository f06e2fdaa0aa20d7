// Haptics: every request reaches the device layer, which traces it by kind name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Startup.h"
#include "feedback/HapticManager.h"
#include "tests/support/EngineFixture.h"

namespace {

using DefaultNamespace::HapticKind;
using DefaultNamespace::HapticManager;

// Checks haptic requests from the outside: tests call the static functions of HapticManager and
// read what the engine trace reports. The fixture's sink keeps the records of kind "haptic" and
// drops the others, so counts and indexes in the tests refer to haptics alone. Each call is
// expected to have left its record by the time it returns, since the checks follow with no frame
// run in between.
class HapticManagerTest : public testing_support::EngineFixture {
 protected:
  HapticManagerTest() {
    engine.trace().AddSink([this](const engine::Json& r) {
      if (r["kind"] == "haptic") records.push_back(r);
    });
  }
  std::vector<engine::Json> records;
};

TEST_F(HapticManagerTest, InitRunsOnceAfterTheFirstSceneAndPlaysGoOutByName) {
  engine::RunStartupPhase(engine::StartupPhase::BeforeFirstScene);
  engine::RunStartupPhase(engine::StartupPhase::AfterCodeLoaded);
  EXPECT_TRUE(records.empty());
  // The init must come from this phase alone; the two earlier ones have to leave the list empty.
  engine::RunStartupPhase(engine::StartupPhase::AfterFirstSceneLoaded);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["op"], "init");

  // The loop index doubles as the expected numeric value, so this order is the enum's own:
  // Selection is 0, None is 9. The names below must stay in step.
  const HapticKind kinds[] = {HapticKind::Selection,   HapticKind::Success,     HapticKind::Warning,
                              HapticKind::Failure,     HapticKind::LightImpact, HapticKind::MediumImpact,
                              HapticKind::HeavyImpact, HapticKind::RigidImpact, HapticKind::SoftImpact,
                              HapticKind::None};
  const char* names[] = {"Selection",    "Success",     "Warning",     "Failure",    "LightImpact",
                         "MediumImpact", "HeavyImpact", "RigidImpact", "SoftImpact", "None"};
  for (int i = 0; i < 10; ++i) {
    HapticManager::Play(kinds[i]);
    EXPECT_EQ(records.back()["op"], "play");
    EXPECT_EQ(records.back()["haptic"], names[i]);
    EXPECT_EQ(records.back()["value"], i);
  }
}

TEST_F(HapticManagerTest, ContinuousHapticsAskForTheFixedPattern) {
  HapticManager::PlayContinuous(HapticKind::HeavyImpact);
  HapticManager::StopContinuous();
  // No startup phase is run here, so no init record comes first and the continuous request sits at
  // index 0.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["op"], "playContinuous");
  EXPECT_EQ(records[0]["haptic"], "HeavyImpact");
  EXPECT_FLOAT_EQ(records[0]["intensity"].get<float>(), 0.4f);
  EXPECT_FLOAT_EQ(records[0]["sharpness"].get<float>(), 0.4f);
  EXPECT_FLOAT_EQ(records[0]["seconds"].get<float>(), 5.0f);
  EXPECT_EQ(records[1]["op"], "stop");
}

}  // namespace
