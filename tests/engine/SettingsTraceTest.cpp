/*
 * Checks that each SetInt on the key-value store reaches the trace sinks during the call, as one
 * record with key and value, with no frame run.
 */
#include <gtest/gtest.h>

#include "engine/device/KeyValueStore.h"
#include "tests/support/EngineFixture.h"

namespace {

class SettingsTraceTest : public testing_support::EngineFixture {};

TEST_F(SettingsTraceTest, EveryWrittenValueIsTracedWithItsKey) {
  std::vector<engine::Json> records;
  engine.trace().AddSink([&](const engine::Json& r) {
    // Sinks receive records of other kinds too, which would upset the count.
    if (r["kind"] == "settings") records.push_back(r);
  });
  engine.keyValueStore().SetInt("Gold", 1250);
  engine.keyValueStore().SetInt("Level", -3);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["key"], "Gold");
  EXPECT_EQ(records[0]["value"], 1250);
  EXPECT_EQ(records[1]["key"], "Level");
  EXPECT_EQ(records[1]["value"], -3);
  EXPECT_EQ(engine.keyValueStore().GetInt("Gold", 0), 1250);
}

}  // namespace
