// Rich text and its layout with the game's font.
#include <gtest/gtest.h>

#include <string>

#include "render/TextLayout.h"

namespace {

using engine::Color;
using render::StyledChar;
using render::Vec2;

constexpr Color kBase{1, 1, 1, 1};
constexpr Color kRed{1, 0, 0, 1};

// Drops the colours so that the visible text can be compared in one go; a failure then prints the
// whole string.
std::u32string Codepoints(const std::vector<StyledChar>& chars) {
  std::u32string out;
  for (const auto& c : chars) out.push_back(c.codepoint);
  return out;
}

// The strings shown and colours run in parallel, one letter per visible character, so a new row
// needs both at the same length.
struct RichCase {
  const char* name;
  const char* text;
  std::u32string shown;
  // The colour of each shown character: 'b' base, 'r' red, 'g' #00FF0080 (alpha 0.5).
  const char* colours;
};

class RichTextTest : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichTextTest, TagsColourTheTextBetweenThem) {
  const auto chars = render::ParseRichText(GetParam().text, kBase);
  EXPECT_EQ(Codepoints(chars), GetParam().shown);
  const std::string colours = GetParam().colours;
  // Stops the test on a length mismatch, because the loop indexes colours by the position in
  // chars.
  ASSERT_EQ(chars.size(), colours.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Hex 80 is 128 of 255, about 0.50196; a plain 0.5 would miss the 1e-6 tolerance.
    const Color want = colours[i] == 'r' ? kRed : colours[i] == 'g' ? Color{0, 1, 0, 128.0f / 255.0f} : kBase;
    // Red and green are enough to tell the three colours apart: base is (1, 1), red is (1, 0) and
    // green is (0, 1).
    EXPECT_NEAR(chars[i].color.r, want.r, 1e-6f) << i;
    EXPECT_NEAR(chars[i].color.g, want.g, 1e-6f) << i;
    EXPECT_NEAR(chars[i].color.a, want.a, 1e-6f) << i;
  }
}

// Recognised tags vanish from the text, while unknown or malformed ones stay as plain characters
// in the current colour. In the nested row the inner close brings back red rather than the base,
// which gives "rgr". The utf8 literal is split because a hex escape would otherwise take the
// following 5 as another digit.
INSTANTIATE_TEST_SUITE_P(Cases, RichTextTest,
                         ::testing::Values(RichCase{"plain", "$-2,500", U"$-2,500", "bbbbbbb"},
                                           RichCase{"eightDigits", "a<color=#FF0000FF>bc</color>d", U"abcd", "brrb"},
                                           RichCase{"sixDigits", "<color=#ff0000>x</color>", U"x", "r"},
                                           RichCase{"named", "<color=red>x</color>y", U"xy", "rb"},
                                           RichCase{"nested", "<color=red>a<color=#00FF0080>b</color>c</color>", U"abc",
                                                    "rgr"},
                                           RichCase{"boldIgnored", "<b>a</b>", U"a", "b"},
                                           RichCase{"unclosedColourRunsToTheEnd", "<color=red>ab", U"ab", "rr"},
                                           RichCase{"strayCloseIgnored", "a</color>b", U"ab", "bb"},
                                           RichCase{"unknownTagShown", "<size=3>", U"<size=3>", "bbbbbbbb"},
                                           RichCase{"badColourShown", "<color=#12>", U"<color=#12>", "bbbbbbbbbbb"},
                                           RichCase{"lonelyBracket", "1 < 2", U"1 < 2", "bbbbb"},
                                           RichCase{"utf8",
                                                    "\xE2\x82\xAC"
                                                    "5",
                                                    U"\u20AC5", "bb"},
                                           RichCase{"brokenUtf8", "a\xC3", U"a\uFFFD", "bb"}),
                         [](const auto& info) { return std::string(info.param.name); });

class LayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // The font is loaded once for the whole suite. release() hands ownership to the raw static
    // pointer, which TearDownTestSuite deletes.
    font_ = render::Font::Load(std::string(LEDGER_SOURCE_DIR) + "/content/fonts/DejaVuSans-Bold.ttf", error).release();
    ASSERT_NE(font_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  // Takes the same path as the game's text, parsing first and laying out second. It dereferences
  // font_, so it may only run after the suite's set-up has loaded the font.
  static render::TextBlock Layout(const std::string& text, float size, Vec2 lo, Vec2 hi) {
    return render::LayoutText(*font_, render::ParseRichText(text, kBase), size, lo, hi);
  }
  static inline render::Font* font_ = nullptr;
};

TEST_F(LayoutTest, ALineIsCentredInItsBox) {
  const auto block = Layout("LEVEL 7", 60, {100, 500}, {700, 600});
  ASSERT_EQ(block.quads.size(), 6u);  // the space has no quad
  EXPECT_EQ(block.lines, 1);
  // Gathers the union of all quads, starting inside out so that the first quad sets every side.
  float lo = 1e9f, hi = -1e9f, bottom = 1e9f, top = -1e9f;
  for (const auto& q : block.quads) {
    lo = std::min(lo, q.min.x);
    hi = std::max(hi, q.max.x);
    bottom = std::min(bottom, q.min.y);
    top = std::max(top, q.max.y);
  }
  // The box spans 100 to 700 and 500 to 600, so its centre is (400, 550). The vertical tolerance
  // is wider because capitals need not sit in the middle of the line's height.
  EXPECT_NEAR((lo + hi) / 2, 400, 4);
  EXPECT_NEAR((bottom + top) / 2, 550, 12);
  // Quads carry the distance field's margin; inside it, capitals stand about 0.63 of
  // the line's height (ascent to descent).
  const float margin = 2.0f * render::Font::kSpread * 60 / render::Font::kBakeSize;
  // The margin counts kSpread once above and once below, scaled from the bake size to 60. What is
  // left should be about 37.8.
  EXPECT_NEAR(top - bottom - margin, 60 * 0.63f, 3);
}

TEST_F(LayoutTest, SizeScalesTheWidth) {
  // The box is 2000 wide so that neither size wraps, which would break the 90 / 30 = 3 ratio.
  const auto small = Layout("YOU WIN", 30, {0, 0}, {2000, 100});
  const auto large = Layout("YOU WIN", 90, {0, 0}, {2000, 100});
  EXPECT_NEAR(large.size.x, small.size.x * 3, 1.0f);
}

TEST_F(LayoutTest, LinesBreakAtNewlinesAndWrapAtSpaces) {
  EXPECT_EQ(Layout("TAP\nTO START", 40, {0, 0}, {1000, 200}).lines, 2);
  const auto wrapped = Layout("COLLECT DOUBLE MONEY NOW", 40, {0, 0}, {300, 400});
  EXPECT_GE(wrapped.lines, 2);
  EXPECT_LE(wrapped.size.x, 300);
  // A single word longer than the box stays one line.
  EXPECT_EQ(Layout("MILLIONAIRE", 80, {0, 0}, {100, 100}).lines, 1);
}

// A long number shrinks until it fits its counter, never below the smallest size;
// a text that fits keeps its size.
TEST_F(LayoutTest, TextShrinksToFitItsBox) {
  const auto chars = render::ParseRichText("12345678", kBase);
  float used = 0;
  // The size finally chosen comes back through the last argument, between the smallest size 10 and
  // the wanted 60.
  const auto fitted = render::FitText(*font_, chars, 60, 10, {0, 0}, {150, 70}, &used);
  EXPECT_LT(used, 60);
  EXPECT_LE(fitted.size.x, 150.5f);
  EXPECT_GT(fitted.size.x, 150 * 0.8f);  // not shrunk more than it needs
  // With a floor of 40 the same number stops exactly there, even though the first call was free to
  // go lower.
  render::FitText(*font_, chars, 60, 40, {0, 0}, {150, 70}, &used);
  EXPECT_FLOAT_EQ(used, 40);
  render::FitText(*font_, render::ParseRichText("12", kBase), 60, 10, {0, 0}, {150, 70}, &used);
  EXPECT_FLOAT_EQ(used, 60);
  // Words that wrapped into too many lines shrink back onto fewer.
  const auto words = render::FitText(*font_, render::ParseRichText("TAP TO START", kBase), 80, 20, {0, 0}, {500, 100});
  EXPECT_EQ(words.lines, 1);
}

TEST_F(LayoutTest, CharactersTheFontLacksFallBack) {
  // Four UTF-8 bytes make one code point, so exactly one fallback quad is expected, neither none
  // nor one per byte.
  const auto block = Layout("\xF0\x9F\x98\x80", 40, {0, 0}, {100, 100});  // an emoji
  EXPECT_EQ(block.quads.size(), 1u);
}

}  // namespace
