// The quick reader of content files: what it takes, nlohmann reads to the same
// document (types, key order, float bits); what it leaves, nlohmann parses or refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/content/PlainJson.h"

namespace {

using engine::Json;
using namespace std::string_view_literals;

// The reference reading. It throws on text nlohmann refuses, so a text that only the quick reader
// takes ends in a failed test.
Json Nlohmann(std::string_view text) { return Json::parse(text, nullptr, true, /*ignore_comments=*/true); }

// A row marked Either leaves open who reads the text, but if the quick reader takes it the result
// must still match.
enum class Taken { Yes, No, Either };  // Either: a number at a double's edge, correct both ways

struct QuickCase {
  const char* name;
  // A view keeps its own length, which the rows with a NUL byte in the middle rely on.
  std::string_view text;
  Taken taken;  // read by the quick reader, or left to nlohmann
};
void PrintTo(const QuickCase& c, std::ostream* out) { *out << c.name; }

// The integer rows sit on the edges: 18446744073709551615 is the largest unsigned 64-bit value and
// -9223372036854775808 the smallest signed one, and one step past either has to become a double.
// The NUL rows need the sv suffix, which takes the length from the literal; without it the text
// would end at the NUL, and "{}\0" would turn into a plain "{}" that is taken.
const QuickCase kQuickCases[] = {
    {"Unsigned", "[0, 1, 18446744073709551615]", Taken::Yes},
    {"Signed", "[-0, -1, -9223372036854775808]", Taken::Yes},
    {"IntegersBeyond64BitsAreDoubles", "[18446744073709551616, -9223372036854775809]", Taken::Yes},
    {"Doubles", "[1.5, -0.0, 0.1, 1e5, 1E-5, 2.5e+3, 123456789012345678901234567890.5, 1.7976931348623157e308]",
     Taken::Yes},
    {"Subnormal", "[4e-320, 2.2250738585072011e-308]", Taken::Either},
    {"UnderflowToZero", "[1e-400]", Taken::Either},
    {"RepeatedKeyKeepsItsPlaceTakesTheLastValue", R"({"a": 1, "b": {"x": 1}, "a": [2], "b": 3})", Taken::Yes},
    {"Comments", "// first\r{/* a */\"a\" /**/: // b\n [1 /* ** */, 2]/*c*/,\t\"b\": null}//end", Taken::Yes},
    {"Escapes", R"(["a\"b\\c\/d\be\ff\ng\rh\ti"])", Taken::Yes},
    {"Literals", R"([true, false, null, {}, [], ""])", Taken::Yes},
    {"DeleteCharacter", "[\"\x7f\"]", Taken::Yes},
    {"UnicodeEscape", R"(["\u00e9"])", Taken::No},
    {"NonAsciiText", "[\"\xc3\xa9\"]", Taken::No},
    {"ByteOrderMark", "\xef\xbb\xbf{}", Taken::No},
    {"NumberBeyondADouble", "[1e400]", Taken::No},
    {"LeadingZero", "[01]", Taken::No},
    {"TrailingComma", "[1, 2,]", Taken::No},
    {"TrailingText", "{} x", Taken::No},
    {"UnclosedComment", "{} /* end", Taken::No},
    {"LoneSlash", "{} /", Taken::No},
    {"ControlCharacterInText", "[\"a\tb\"]", Taken::No},
    {"BadLiteral", "[tru]", Taken::No},
    {"Empty", "", Taken::No},
    // nlohmann's lexer takes a NUL byte for the end of the text, in a comment too.
    {"NulInLineComment", "{\n  // a comment\0=\"s//le\": s]\n}\n"sv, Taken::No},
    {"NulInBlockComment", "{/* a \0 b */}"sv, Taken::No},
    {"NulAfterTheText", "{}\0"sv, Taken::No},
};

// The parameterised test runs as Texts/QuickReader and the plain TESTs below as QuickReader, which
// matters when filtering by name.
class QuickReader : public ::testing::TestWithParam<QuickCase> {};

TEST_P(QuickReader, TakesOnlyWhatItReadsAsNlohmannDoes) {
  const QuickCase& c = GetParam();
  Json quick;
  const bool taken = engine::ReadPlainJson(c.text, quick);
  if (c.taken != Taken::Either) {
    ASSERT_EQ(taken, c.taken == Taken::Yes);
  }
  // When the text is left to nlohmann there is nothing to compare, and the quick document is not
  // looked at.
  if (taken) {
    const Json full = Nlohmann(c.text);
    EXPECT_TRUE(engine::SameJson(quick, full)) << quick.dump() << "\n" << full.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, QuickReader, ::testing::ValuesIn(kQuickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The other tests are only as strict as this comparison. The == of nlohmann takes 1 and 1.0 as
// equal, and 0.0 and -0.0 too, so it could not show a wrong number type or a lost sign.
TEST(QuickReader, SameJsonTellsTypesOrderAndFloatBitsApart) {
  EXPECT_TRUE(
      engine::SameJson(Nlohmann(R"({"a": [1, -1, 0.5, "x", null]})"), Nlohmann(R"({"a": [1, -1, 0.5, "x", null]})")));
  EXPECT_FALSE(engine::SameJson(Nlohmann("[1]"), Nlohmann("[1.0]")));
  EXPECT_FALSE(engine::SameJson(Nlohmann("[0]"), Nlohmann("[-0]")));  // unsigned against signed
  EXPECT_FALSE(engine::SameJson(Nlohmann("[0.0]"), Nlohmann("[-0.0]")));
  EXPECT_FALSE(engine::SameJson(Nlohmann(R"({"a": 1, "b": 2})"), Nlohmann(R"({"b": 2, "a": 1})")));
}

TEST(QuickReader, ReadsEveryShippedFileAsNlohmannDoes) {
  int files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(LEDGER_SOURCE_DIR) / "content")) {
    if (entry.path().extension() != ".json") continue;
    // Opened as binary so that both readers get the file's bytes with no line ends changed.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Json quick;
    ASSERT_TRUE(engine::ReadPlainJson(text.str(), quick)) << entry.path();
    EXPECT_TRUE(engine::SameJson(quick, Nlohmann(text.str()))) << entry.path();
    ++files;
  }
  // Without this, a content folder holding no JSON files would pass with nothing checked.
  EXPECT_GT(files, 0);
}

}  // namespace

namespace {

// The text is valid JSON, 5000 arrays one inside the other, so it is turned down for its depth
// alone. The test does not fix where the limit lies, only that 5000 levels are past it.
TEST(QuickReader, LeavesDeepNestingToNlohmann) {
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  engine::Json quick;
  EXPECT_FALSE(engine::ReadPlainJson(deep, quick));
}

}  // namespace
