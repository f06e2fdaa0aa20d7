#include "render/Font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace render {

struct Font::Impl {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  float scale = 1;
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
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
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl.info, &ascent, &descent, &gap);
  font->ascent_ = static_cast<float>(ascent) * impl.scale;
  font->descent_ = static_cast<float>(descent) * impl.scale;
  font->lineGap_ = static_cast<float>(gap) * impl.scale;

  // Printable ASCII, Latin-1 and a few signs the game shows.
  std::vector<char32_t> wanted;
  for (char32_t c = 32; c < 127; ++c) wanted.push_back(c);
  for (char32_t c = 160; c < 256; ++c) wanted.push_back(c);
  for (char32_t c : {U'\u2022', U'\u20AC', U'\u2013', U'\u2014', U'\u2026', U'\u2605', U'\uFFFD'}) wanted.push_back(c);

  font->atlas_.assign(static_cast<std::size_t>(font->atlasWidth_) * static_cast<std::size_t>(font->atlasHeight_), 0);
  int penX = 1, penY = 1, rowHeight = 0;
  const float onEdge = 128;
  const float distScale = onEdge / static_cast<float>(kSpread);
  for (char32_t c : wanted) {
    const int index = stbtt_FindGlyphIndex(&impl.info, static_cast<int>(c));
    if (index == 0 && c != U' ') continue;
    Glyph g;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&impl.info, index, &advance, &bearing);
    g.advance = static_cast<float>(advance) * impl.scale;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetGlyphSDF(&impl.info, impl.scale, index, kSpread, static_cast<unsigned char>(onEdge),
                                           distScale, &w, &h, &xoff, &yoff);
    if (sdf && w > 0 && h > 0) {
      if (penX + w + 1 > font->atlasWidth_) {
        penX = 1;
        penY += rowHeight + 1;
        rowHeight = 0;
      }
      if (penY + h + 1 > font->atlasHeight_) {
        stbtt_FreeSDF(sdf, nullptr);
        break;  // the atlas is full: the rest fall back
      }
      for (int y = 0; y < h; ++y) {
        std::copy_n(sdf + static_cast<std::ptrdiff_t>(y) * w, w,
                    font->atlas_.begin() + static_cast<std::ptrdiff_t>(penY + y) * font->atlasWidth_ + penX);
      }
      const auto aw = static_cast<float>(font->atlasWidth_);
      const auto ah = static_cast<float>(font->atlasHeight_);
      g.min = {static_cast<float>(xoff), -static_cast<float>(yoff + h)};
      g.max = {static_cast<float>(xoff + w), -static_cast<float>(yoff)};
      g.uvMin = {static_cast<float>(penX) / aw, static_cast<float>(penY) / ah};
      g.uvMax = {static_cast<float>(penX + w) / aw, static_cast<float>(penY + h) / ah};
      g.visible = true;
      penX += w + 1;
      rowHeight = std::max(rowHeight, h);
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    font->glyphs_[c] = g;
  }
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

float Font::Kerning(char32_t left, char32_t right) const {
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right))) *
         impl_->scale;
}

}  // namespace render
