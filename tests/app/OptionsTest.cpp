/*
 * Checks how command words become named options, against a small table of its own. Parsing reports
 * its first problem as text in error(), which is empty on success, and values are then read by
 * name. Integer does its own checking later and reports through a separate error string.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/cli/Options.h"

namespace {

using ledgerdash::OptionInfo;
using ledgerdash::Options;

// The second field decides how a value is taken: a plain word requires one, an empty string allows
// none, and brackets make it optional.
constexpr OptionInfo kOptions[] = {
    {"levels", "N", ""}, {"steer", "NAME", ""}, {"help", "", ""}, {"wardrobe", "[STEPS]", ""}};

Options Parse(std::vector<const char*> words) { return Options::Parse(words, kOptions); }

TEST(OptionsTest, TakesValuesInBothFormsAndSwitches) {
  const Options o = Parse({"--levels", "3", "--steer=seek-money", "--help"});
  // Stops the test here if parsing failed, as the values below would mean nothing.
  ASSERT_EQ(o.error(), "");
  EXPECT_EQ(o.Value("levels"), "3");
  EXPECT_EQ(o.Value("steer"), "seek-money");
  EXPECT_TRUE(o.Has("help"));
  EXPECT_FALSE(Parse({}).Has("help"));
  EXPECT_EQ(Parse({"--steer="}).Value("steer"), "") << "an empty value is still a value";
}

// A value in brackets may be left out: the next option is not taken for it.
TEST(OptionsTest, AnOptionalValueIsTakenOnlyWhenGiven) {
  const struct {
    std::vector<const char*> words;
    const char* value;
  } cases[] = {
      {{"--wardrobe", "buy:redCap"}, "buy:redCap"},
      {{"--wardrobe=wear:jeans"}, "wear:jeans"},
      {{"--wardrobe"}, ""},
      {{"--wardrobe", "--levels", "2"}, ""},
  };
  for (const auto& c : cases) {
    const Options o = Parse(c.words);
    ASSERT_EQ(o.error(), "") << c.words.size();
    EXPECT_EQ(o.Value("wardrobe"), c.value) << c.words.size();
  }
  EXPECT_EQ(Parse({"--wardrobe", "--levels", "2"}).Value("levels"), "2");
}

// The texts are compared whole, so rewording a message breaks this test. A lone "--" is an
// ordinary unexpected argument here, not an end-of-options mark, and a repeat is refused even when
// its two forms differ.
TEST(OptionsTest, RefusesWhatItDoesNotKnow) {
  const struct {
    std::vector<const char*> words;
    const char* error;
  } cases[] = {
      {{"--level", "3"}, "unknown option --level"},
      {{"levels"}, "unexpected argument \"levels\""},
      {{"--"}, "unexpected argument \"--\""},
      {{"-l"}, "unexpected argument \"-l\""},
      {{"--levels"}, "--levels needs a value"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--levels", "1", "--levels=2"}, "--levels is given twice"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.words).error(), c.error) << c.words.front();
}

// Both bounds belong to the range: 1 and 10 pass, 0 and 11 don't. "2.5" and "3x" show that the
// whole text must be a number, and the twenty nines exceed 64 bits.
TEST(OptionsTest, IntegersAreWholeAndInRange) {
  const struct {
    const char* value;
    bool ok;
  } cases[] = {{"1", true},   {"10", true},  {"0", false},
               {"11", false}, {"-1", false}, {"2.5", false},
               {"3x", false}, {"", false},   {"99999999999999999999", false}};
  for (const auto& c : cases) {
    std::string error;
    const auto value = Parse({"--levels", c.value}).Integer("levels", 1, 10, error);
    EXPECT_EQ(value.has_value(), c.ok) << c.value;
    EXPECT_EQ(error.empty(), c.ok) << c.value << ": " << error;
  }
  std::string error;
  // No value comes back in either case, so a caller must look at the error to tell an absent
  // option from a bad one.
  EXPECT_FALSE(Parse({}).Integer("levels", 1, 10, error)) << "absent is not an error";
  EXPECT_EQ(error, "");
}

}  // namespace
