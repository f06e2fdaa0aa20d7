/*
 * Exercises the text form of recorded pointer input: parsing it into timed reports grouped in
 * sections, choosing a level's section, and writing it out again. Reports ahead of a "level" line
 * are shared by the levels that have no section of their own. A refused text yields no script but
 * an error that starts with its line number, so the tests check the script before they read it.
 */
#include <gtest/gtest.h>

#include "app/headless/InputScript.h"

namespace {

using engine::PointerPhase;
using ledgerdash::InputScript;
using ledgerdash::ParseInputScript;

// The text mixes a comment, a blank line, a carriage return, a tab and stray spaces, which the
// parser has to accept.
TEST(InputScriptTest, ReadsSectionsAndPicksTheOneOfALevel) {
  const auto parsed = ParseInputScript(
      "# a comment\n"
      "\n"
      "0 down 0.5 0.2\n"
      "0.25 move 0.4 0.2\r\n"
      "level 2\n"
      "  1.5\tdown 0.1 0.1  \n"
      "2 up 0.1 0.1\n");
  ASSERT_TRUE(parsed.script) << parsed.error;
  const InputScript& script = *parsed.script;
  ASSERT_EQ(script.sections.size(), 2u);
  EXPECT_EQ(script.ForLevel(1).size(), 2u) << "a level without a section gets the shared reports";
  EXPECT_EQ(script.ForLevel(3).size(), 2u);
  ASSERT_EQ(script.ForLevel(2).size(), 2u);
  EXPECT_EQ(script.ForLevel(2)[0].time, 1.5);
  EXPECT_EQ(script.ForLevel(2)[1].phase, PointerPhase::Up);
  EXPECT_EQ(script.ForLevel(1)[1].position, engine::Vec2(0.4f, 0.2f));
  // Empty text is a valid script without reports, not an error.
  EXPECT_TRUE(ParseInputScript("").script->ForLevel(1).empty());
}

TEST(InputScriptTest, FormattingReadsBackExactly) {
  InputScript script;
  // Values such as 1/3 and 7/60 have no short decimal form, so rounded output would fail the exact
  // comparison below. Section 0 holds the shared reports.
  script.sections.push_back(
      {0, {{0.1, PointerPhase::Down, {0.3f, 1.0f / 3.0f}}, {1.0 / 60.0 * 7, PointerPhase::Move, {0.123456789f, 0}}}});
  script.sections.push_back({4, {{2.5, PointerPhase::Up, {1, 0.5f}}}});
  const auto again = ParseInputScript(ledgerdash::FormatInputScript(script));
  ASSERT_TRUE(again.script) << again.error;
  EXPECT_EQ(*again.script, script);
}

TEST(InputScriptTest, RefusesWhatIsNotAScriptWithTheLine) {
  const struct {
    const char* text;
    // Null marks a text that must parse; otherwise this is how the error has to begin.
    const char* error;
  } cases[] = {
      {"1 down 0.5\n", "line 1: expected"},
      {"1 push 0.5 0.5\n", "line 1: the report must be"},
      {"-1 down 0.5 0.5\n", "line 1: the time must be"},
      {"nan down 0.5 0.5\n", "line 1: the time must be"},
      {"1e999 down 0.5 0.5\n", "line 1: the time must be"},
      {"1 down x 0.5\n", "line 1: the position must be"},
      {"1 down 0.5 inf\n", "line 1: the position must be"},
      {"1 down 1e300 0.5\n", "line 1: the position must be"},
      {"1 down 0.5 -1001\n", "line 1: the position must be"},
      {"1 down -0.25 1.5\n", nullptr},
      {"1 down 0.5 0.5 7\n", "line 1: too many words"},
      {"2 down 0.5 0.5\n1 up 0.5 0.5\n", "line 2: the time goes back"},
      {"level 0\n", "line 1: expected \"level"},
      {"level two\n", "line 1: expected \"level"},
      {"level 99999999999\n", "line 1: expected \"level"},
      {"level 2\nlevel 2\n", "line 2: level 2 has a section"},
      {"level 1\n1 down 0 0\n", nullptr},
      {"0x1 down 0 0\n", "line 1: the time must be"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseInputScript(c.text);
    if (!c.error) {
      EXPECT_TRUE(parsed.script) << c.text << parsed.error;
      continue;
    }
    EXPECT_FALSE(parsed.script) << c.text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << c.text << " gave: " << parsed.error;
  }
  // The zero byte is appended separately because a C string would end at it.
  EXPECT_FALSE(ParseInputScript(std::string("1 down 0 0\n") + '\0' + "\n").script);
  EXPECT_FALSE(ParseInputScript(std::string(5000, '1')).script);
}

}  // namespace
