#pragma once
// A TrueType font baked once into a signed-distance atlas: each glyph's texels hold
// the distance to the outline (0.5 on it, more inside), so one atlas draws crisp text
// at any size and the outline comes from the same texels.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/MeshData.h"

namespace render {

struct Glyph {
  // The glyph's box relative to the pen on the baseline, y up, in baked pixels.
  Vec2 min{0.0f};
  Vec2 max{0.0f};
  Vec2 uvMin{0.0f};  // atlas texture coordinates, v down
  Vec2 uvMax{0.0f};
  float advance = 0;
  bool visible = false;  // false for spaces
};

class Font {
 public:
  static constexpr float kBakeSize = 48;    // pixels of the em height baked
  static constexpr int kSpread = 6;         // distance range either side, baked pixels

  // Null with `error` when the file is missing or no font.
  static std::unique_ptr<Font> Load(const std::filesystem::path& file, std::string& error);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The glyph of a code point, else the replacement for characters the atlas lacks.
  [[nodiscard]] const Glyph& Find(char32_t codepoint) const;
  // Extra advance between two glyphs, in baked pixels.
  [[nodiscard]] float Kerning(char32_t left, char32_t right) const;
  [[nodiscard]] float ascent() const { return ascent_; }
  [[nodiscard]] float descent() const { return descent_; }  // negative
  [[nodiscard]] float lineGap() const { return lineGap_; }

  [[nodiscard]] int atlasWidth() const { return atlasWidth_; }
  [[nodiscard]] int atlasHeight() const { return atlasHeight_; }
  [[nodiscard]] const std::vector<std::uint8_t>& atlas() const { return atlas_; }

 private:
  Font();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unordered_map<char32_t, Glyph> glyphs_;
  Glyph fallback_;
  float ascent_ = 0;
  float descent_ = 0;
  float lineGap_ = 0;
  int atlasWidth_ = 1024;
  int atlasHeight_ = 1024;
  std::vector<std::uint8_t> atlas_;
};

}  // namespace render
