// The web page's URL parameters: good values apply, a wrong one keeps its default and
// is reported while the others still apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/web/PageOptions.h"

namespace {

using ledgerdash::PageOptions;

// The arguments and everything expected after parsing them; a refused argument's field holds the
// default.
struct Case {
  std::vector<const char*> args;
  bool ok;
  std::string autopilot;
  double speed;
  std::string trace;
  std::uint64_t seed;
};

// Speed is accepted from 1 to 16, so 0.5 and 17 both leave it at 1. "nan" needs its own row
// because it compares false with either bound, and a plain range test could let it through. In the
// "--seed -1" row the autopilot after the bad seed still applies.
TEST(PageOptionsTest, ValuesApplyAndWrongOnesKeepTheirDefaults) {
  const Case cases[] = {
      {{}, true, "", 1, "main", 1},
      {{"--autopilot", "seek-money", "--speed", "3", "--trace", "all", "--seed", "9"}, true, "seek-money", 3, "all", 9},
      {{"--autopilot", "no-such-pilot", "--speed", "2"}, false, "", 2, "main", 1},
      {{"--speed", "0.5"}, false, "", 1, "main", 1},
      {{"--speed", "17"}, false, "", 1, "main", 1},
      {{"--speed", "16"}, true, "", 16, "main", 1},
      {{"--speed", "nan"}, false, "", 1, "main", 1},
      {{"--speed", "inf"}, false, "", 1, "main", 1},
      {{"--speed", "2x"}, false, "", 1, "main", 1},
      {{"--trace", "everything", "--seed", "4"}, false, "", 1, "main", 4},
      {{"--trace", "none"}, true, "", 1, "none", 1},
      {{"--seed", "-1", "--autopilot", "left"}, false, "left", 1, "main", 1},
      {{"--seed", "twelve"}, false, "", 1, "main", 1},
      {{"--zoom", "2"}, false, "", 1, "main", 1},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const char* a : c.args) words += std::string(a) + " ";
    // Names the failing row by its arguments, since the checks below are shared by all rows.
    SCOPED_TRACE(words);
    // Made anew for each row, so a field no argument sets shows its default and not the previous
    // row's value.
    PageOptions options;
    std::string error;
    EXPECT_EQ(ledgerdash::ParsePageOptions(c.args, options, error), c.ok) << error;
    EXPECT_EQ(error.empty(), c.ok);
    EXPECT_EQ(options.autopilot, c.autopilot);
    EXPECT_EQ(options.speed, c.speed);
    EXPECT_EQ(options.trace, c.trace);
    EXPECT_EQ(options.seed, c.seed);
  }
}

// Zero is a valid value and differs from leaving the option out, which gives 1100000. Negative,
// non-numeric and too large values keep that default and make the parse return false.
TEST(PageOptionsTest, TheScenePixelBudgetIsAWholeNumberOrNone) {
  const struct {
    std::vector<const char*> args;
    bool ok;
    std::int64_t pixels;
  } cases[] = {
      {{}, true, 1'100'000},
      {{"--scene-pixels", "0"}, true, 0},
      {{"--scene-pixels", "2000000"}, true, 2'000'000},
      {{"--scene-pixels", "-5"}, false, 1'100'000},
      {{"--scene-pixels", "lots"}, false, 1'100'000},
      {{"--scene-pixels", "100000001"}, false, 1'100'000},
  };
  for (const auto& c : cases) {
    PageOptions options;
    std::string error;
    EXPECT_EQ(ledgerdash::ParsePageOptions(c.args, options, error), c.ok) << error;
    // The row without arguments has no args[1], hence the check before printing it.
    EXPECT_EQ(options.scenePixels, c.pixels) << (c.args.empty() ? "" : c.args[1]);
  }
}

// Scripts read these ten kinds, so "main" must go on showing them. "anim" marks the difference
// between the levels: "all" shows it and "main" doesn't, while "none" hides even the ten.
TEST(PageOptionsTest, TheMainTraceIsWhatScriptsRelyOn) {
  for (const char* kind :
       {"log", "state", "save", "scene", "analytics", "haptic", "settings", "ending", "endscreen", "gold"}) {
    EXPECT_TRUE(ledgerdash::ShowsTraceKind("main", kind)) << kind;
    EXPECT_FALSE(ledgerdash::ShowsTraceKind("none", kind)) << kind;
  }
  EXPECT_FALSE(ledgerdash::ShowsTraceKind("main", "anim"));
  EXPECT_TRUE(ledgerdash::ShowsTraceKind("all", "anim"));
}

}  // namespace
