// The font atlas the build bakes ahead of time, and the bake on loading for other fonts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/Font.h"
#include "render/FontBake.h"
#include "tests/support/EngineFixture.h"

namespace {

const std::filesystem::path kShippedFont =
    std::filesystem::path(LEDGER_SOURCE_DIR) / "content/fonts/DejaVuSans-Bold.ttf";

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A stale or badly written baked source differs from a bake of the shipped font now.
TEST(FontBakeTest, TheBuildsBakeIsAFreshBakeOfTheShippedFont) {
  const auto bytes = ReadBytes(kShippedFont);
  render::FontBake fresh;
  std::string error;
  ASSERT_TRUE(render::BakeFont(bytes, fresh, error)) << error;
  const render::FontBake shipped = render::ShippedFontBake();
  EXPECT_EQ(shipped.fileHash, render::FontFileHash(bytes)) << "the build baked another font file";
  EXPECT_EQ(shipped.ascent, fresh.ascent);
  EXPECT_EQ(shipped.descent, fresh.descent);
  EXPECT_EQ(shipped.lineGap, fresh.lineGap);
  ASSERT_EQ(shipped.glyphs.size(), fresh.glyphs.size());
  for (std::size_t i = 0; i < fresh.glyphs.size(); ++i) {
    EXPECT_EQ(shipped.glyphs[i], fresh.glyphs[i])
        << "glyph U+" << std::hex << static_cast<std::uint32_t>(fresh.glyphs[i].first);
  }
  EXPECT_TRUE(shipped.atlas == fresh.atlas) << "the atlas's texels differ";
  EXPECT_GT(fresh.glyphs.size(), 190u);  // ASCII and Latin-1 at least
}

// The shipped file loads from the build's bake; the same font in a file the build did
// not see (one byte more) is baked on loading, into the same glyphs and texels.
TEST(FontBakeTest, AFileTheBuildDidNotBakeIsBakedOnLoadingTheSameWay) {
  std::string error;
  const auto shipped = render::Font::Load(kShippedFont, error);
  ASSERT_NE(shipped, nullptr) << error;
  EXPECT_TRUE(shipped->prebaked());

  testing_support::TempFolder folder;
  auto bytes = ReadBytes(kShippedFont);
  bytes.push_back(0);
  WriteBytes(folder.path() / "other.ttf", bytes);
  const auto other = render::Font::Load(folder.path() / "other.ttf", error);
  ASSERT_NE(other, nullptr) << error;
  EXPECT_FALSE(other->prebaked());
  EXPECT_TRUE(other->atlas() == shipped->atlas());
  EXPECT_EQ(other->ascent(), shipped->ascent());
  for (const char32_t c : {U'A', U'g', U' ', U'$', U'\u20AC', U'\u2605', U'\U0001F600'}) {
    EXPECT_EQ(other->Find(c), shipped->Find(c)) << static_cast<std::uint32_t>(c);
  }
  EXPECT_NE(shipped->Kerning(U'A', U'V'), 0.0f);
  EXPECT_EQ(other->Kerning(U'A', U'V'), shipped->Kerning(U'A', U'V'));
}

TEST(FontBakeTest, AFileThatIsNoFontIsRefused) {
  testing_support::TempFolder folder;
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {{"empty", {}}, {"text", {'h', 'e', 'l', 'l', 'o', '\n'}}};
  for (const auto& c : cases) {
    const auto file = folder.path() / c.name;
    WriteBytes(file, c.bytes);
    std::string error;
    EXPECT_EQ(render::Font::Load(file, error), nullptr) << c.name;
    EXPECT_NE(error.find("no TrueType font"), std::string::npos) << c.name << ": " << error;
    render::FontBake bake;
    error.clear();
    EXPECT_FALSE(render::BakeFont(c.bytes, bake, error)) << c.name;
  }
  std::string error;
  EXPECT_EQ(render::Font::Load(folder.path() / "missing.ttf", error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
