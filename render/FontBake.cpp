#include "render/FontBake.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace render {

std::uint64_t FontFileHash(std::span<const unsigned char> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

bool BakeFont(std::span<const unsigned char> bytes, FontBake& bake, std::string& error) {
  stbtt_fontinfo info{};
  const int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) {
    error = "no TrueType font";
    return false;
  }
  bake = FontBake();
  bake.fileHash = FontFileHash(bytes);
  const float scale = stbtt_ScaleForPixelHeight(&info, FontBake::kBakeSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  bake.ascent = static_cast<float>(ascent) * scale;
  bake.descent = static_cast<float>(descent) * scale;
  bake.lineGap = static_cast<float>(gap) * scale;

  std::vector<char32_t> wanted;
  for (char32_t c = 32; c < 127; ++c) wanted.push_back(c);
  for (char32_t c = 160; c < 256; ++c) wanted.push_back(c);
  for (char32_t c : {U'\u2022', U'\u20AC', U'\u2013', U'\u2014', U'\u2026', U'\u2605', U'\uFFFD'}) wanted.push_back(c);

  bake.atlas.assign(static_cast<std::size_t>(bake.atlasWidth) * static_cast<std::size_t>(bake.atlasHeight), 0);
  int penX = 1, penY = 1, rowHeight = 0;
  const float onEdge = 128;
  const float distScale = onEdge / static_cast<float>(FontBake::kSpread);
  for (char32_t c : wanted) {
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
    if (index == 0 && c != U' ') continue;
    Glyph g;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    g.advance = static_cast<float>(advance) * scale;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetGlyphSDF(&info, scale, index, FontBake::kSpread, static_cast<unsigned char>(onEdge),
                                           distScale, &w, &h, &xoff, &yoff);
    if (sdf && w > 0 && h > 0) {
      if (penX + w + 1 > bake.atlasWidth) {
        penX = 1;
        penY += rowHeight + 1;
        rowHeight = 0;
      }
      if (penY + h + 1 > bake.atlasHeight) {
        stbtt_FreeSDF(sdf, nullptr);
        break;  // the atlas is full: the rest fall back
      }
      for (int y = 0; y < h; ++y) {
        std::copy_n(sdf + static_cast<std::ptrdiff_t>(y) * w, w,
                    bake.atlas.begin() + static_cast<std::ptrdiff_t>(penY + y) * bake.atlasWidth + penX);
      }
      const auto aw = static_cast<float>(bake.atlasWidth);
      const auto ah = static_cast<float>(bake.atlasHeight);
      g.min = {static_cast<float>(xoff), -static_cast<float>(yoff + h)};
      g.max = {static_cast<float>(xoff + w), -static_cast<float>(yoff)};
      g.uvMin = {static_cast<float>(penX) / aw, static_cast<float>(penY) / ah};
      g.uvMax = {static_cast<float>(penX + w) / aw, static_cast<float>(penY + h) / ah};
      g.visible = true;
      penX += w + 1;
      rowHeight = std::max(rowHeight, h);
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    bake.glyphs.emplace_back(c, g);
  }
  return true;
}

namespace {

// A float as a hexadecimal literal: exact, whatever the value.
std::string FloatLiteral(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%af", static_cast<double>(value));
  return text;
}

// One atlas row as a string literal: printable bytes as they are, the rest in octal.
void AppendRowLiteral(std::string& out, const std::uint8_t* row, int width) {
  out += '"';
  for (int x = 0; x < width; ++x) {
    const unsigned char b = row[x];
    if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\' && b != '?') {
      out += static_cast<char>(b);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      out += escape;
    }
  }
  out += '"';
}

}  // namespace

std::string FontBakeSource(const FontBake& bake) {
  // Rows below the last glyph are all zero: they are left out.
  const auto width = static_cast<std::size_t>(bake.atlasWidth);
  std::size_t rows = 1;
  for (std::size_t y = 0; y * width < bake.atlas.size(); ++y) {
    const auto begin = bake.atlas.begin() + static_cast<std::ptrdiff_t>(y * width);
    if (std::any_of(begin, begin + static_cast<std::ptrdiff_t>(width), [](std::uint8_t b) { return b != 0; }))
      rows = y + 1;
  }
  std::string out;
  out.reserve(rows * width * 2 + bake.glyphs.size() * 160 + 4096);
  out +=
      "// Written by bake_font at build time; do not edit.\n#include <cstring>\n\n#include \"render/FontBake.h\"\n\n";
  out += "namespace render {\n\nnamespace {\n\n";
  out += "struct BakedGlyph {\n  char32_t codepoint;\n  float box[9];\n  bool visible;\n};\n\n";
  out += "constexpr BakedGlyph kGlyphs[] = {\n";
  for (const auto& [c, g] : bake.glyphs) {
    out += "    {" + std::to_string(static_cast<std::uint32_t>(c)) + "u, {";
    const float values[9] = {g.min.x, g.min.y, g.max.x, g.max.y, g.uvMin.x, g.uvMin.y, g.uvMax.x, g.uvMax.y, g.advance};
    for (int i = 0; i < 9; ++i) out += (i ? ", " : "") + FloatLiteral(values[i]);
    out += g.visible ? "}, true},\n" : "}, false},\n";
  }
  if (bake.glyphs.empty()) out += "    {0u, {}, false},\n";
  out += "};\n\n";
  out += "constexpr char kAtlasRows[][" + std::to_string(width + 1) + "] = {\n";
  for (std::size_t y = 0; y < rows; ++y) {
    out += "    ";
    if ((y + 1) * width <= bake.atlas.size()) AppendRowLiteral(out, bake.atlas.data() + y * width, bake.atlasWidth);
    else out += "\"\"";
    out += ",\n";
  }
  out += "};\n\n}  // namespace\n\n";
  char hash[32];
  std::snprintf(hash, sizeof hash, "0x%016" PRIx64 "ull", bake.fileHash);
  out += "FontBake ShippedFontBake() {\n  FontBake bake;\n";
  out += "  bake.fileHash = " + std::string(hash) + ";\n";
  out += "  bake.ascent = " + FloatLiteral(bake.ascent) + ";\n";
  out += "  bake.descent = " + FloatLiteral(bake.descent) + ";\n";
  out += "  bake.lineGap = " + FloatLiteral(bake.lineGap) + ";\n";
  out += "  bake.atlasWidth = " + std::to_string(bake.atlasWidth) + ";\n";
  out += "  bake.atlasHeight = " + std::to_string(bake.atlasHeight) + ";\n";
  out += "  const auto width = static_cast<std::size_t>(bake.atlasWidth);\n";
  out += "  bake.atlas.assign(width * static_cast<std::size_t>(bake.atlasHeight), 0);\n";
  out +=
      "  for (std::size_t y = 0; y < std::size(kAtlasRows); ++y) std::memcpy(bake.atlas.data() + y * width, "
      "kAtlasRows[y], width);\n";
  if (!bake.glyphs.empty()) {
    out += "  bake.glyphs.reserve(std::size(kGlyphs));\n";
    out += "  for (const BakedGlyph& g : kGlyphs) {\n";
    out += "    const float* v = g.box;\n";
    out +=
        "    bake.glyphs.emplace_back(g.codepoint, Glyph{{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}, v[8], "
        "g.visible});\n";
    out += "  }\n";
  }
  out += "  return bake;\n}\n\n}  // namespace render\n";
  return out;
}

}  // namespace render
