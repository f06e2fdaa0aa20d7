/*
 * Loads a font file into a Font that answers glyph and kerning lookups. Load checks the file, then
 * takes metrics, atlas and glyph table from the build's bake or from one made on the spot. Find
 * reads that table, while Kerning still asks the parsed file, which therefore stays in memory.
 */
#include "render/Font.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace render {

struct Font::Impl {
  // stb_truetype keeps a pointer into these bytes instead of copying them, so they must stay
  // unchanged as long as `info` is used.
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  float scale = 1;
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
// Defaulted here because unique_ptr needs the complete Impl to destroy it.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open the font " + file.string();
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  Impl& impl = *font->impl_;
  impl.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (impl.bytes.empty() || stbtt_GetFontOffsetForIndex(impl.bytes.data(), 0) < 0 ||
      !stbtt_InitFont(&impl.info, impl.bytes.data(), stbtt_GetFontOffsetForIndex(impl.bytes.data(), 0))) {
    error = "the file " + file.string() + " is no TrueType font";
    return nullptr;
  }
  impl.scale = stbtt_ScaleForPixelHeight(&impl.info, kBakeSize);

  // The build's bake when this is the file it baked, else a bake of this file.
  FontBake bake = ShippedFontBake();
  font->prebaked_ = bake.fileHash == FontFileHash(impl.bytes) && !bake.glyphs.empty();
  if (!font->prebaked_ && !BakeFont(impl.bytes, bake, error)) {
    error = "the file " + file.string() + " is no TrueType font";
    return nullptr;
  }
  font->ascent_ = bake.ascent;
  font->descent_ = bake.descent;
  font->lineGap_ = bake.lineGap;
  font->atlasWidth_ = bake.atlasWidth;
  font->atlasHeight_ = bake.atlasHeight;
  font->atlas_ = std::move(bake.atlas);
  for (const auto& [c, g] : bake.glyphs) font->glyphs_[c] = g;
  // With neither sign in the table the fallback stays a default Glyph: invisible, with zero
  // advance.
  if (auto it = font->glyphs_.find(U'\uFFFD'); it != font->glyphs_.end()) {
    font->fallback_ = it->second;
  } else if (auto q = font->glyphs_.find(U'?'); q != font->glyphs_.end()) {
    font->fallback_ = q->second;
  }
  return font;
}

const Glyph& Font::Find(char32_t codepoint) const {
  const auto it = glyphs_.find(codepoint);
  return it == glyphs_.end() ? fallback_ : it->second;
}

// Font units times the bake scale: at a scale of 0.024, a kern of -100 units gives -2.4 baked
// pixels.
float Font::Kerning(char32_t left, char32_t right) const {
  return static_cast<float>(
             stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right))) *
         impl_->scale;
}

}  // namespace render
