// The ids of the analytics wire format, as the device makes them and the collector
// takes them.
#include <gtest/gtest.h>

#include <string>

#include "engine/device/AnalyticsFormat.h"
#include "engine/device/AnalyticsQueue.h"

namespace {

using namespace engine::analytics;

TEST(AnalyticsFormat, AnIdIsExactlyThirtyTwoLowercaseHexDigits) {
  struct Case {
    std::string text;
    bool id;
  };
  const std::string good = "0123456789abcdef0123456789abcdef";
  const Case cases[] = {
      {good, true},
      {good.substr(1), false},
      {good + "0", false},
      {"0123456789ABCDEF0123456789abcdef", false},
      {"0123456789abcdeg0123456789abcdef", false},
      {"0123456789abcdef 123456789abcdef", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHexId(c.text), c.id) << '"' << c.text << '"';
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(IsHexId(engine::RandomHexId()));
}

}  // namespace
