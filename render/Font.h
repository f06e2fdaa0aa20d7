#pragma once
// A TrueType font baked into a signed-distance atlas: each glyph's texels hold the
// distance to the outline (0.5 on it, more inside), so one atlas draws crisp text at
// any size and the outline comes from the same texels. The shipped font's atlas comes
// baked from the build; another font file is baked when loaded.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/FontBake.h"

namespace render {

class Font {
 public:
  static constexpr float kBakeSize = FontBake::kBakeSize;
  static constexpr int kSpread = FontBake::kSpread;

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
  // True when the atlas came baked from the build, false when it was baked on loading.
  [[nodiscard]] bool prebaked() const { return prebaked_; }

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
  bool prebaked_ = false;
};

}  // namespace render
