#pragma once
// A TrueType font baked into a signed-distance atlas and its glyph table. The build
// bakes the shipped font ahead of time (the bake_font tool writes the result as a
// source file), so a start only bakes a font the build did not see.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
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

  bool operator==(const Glyph&) const = default;
};

struct FontBake {
  static constexpr float kBakeSize = 48;  // pixels of the em height baked
  static constexpr int kSpread = 6;       // distance range either side, baked pixels

  std::uint64_t fileHash = 0;  // FontFileHash of the font file baked
  float ascent = 0;
  float descent = 0;  // negative
  float lineGap = 0;
  int atlasWidth = 1024;
  int atlasHeight = 1024;
  std::vector<std::pair<char32_t, Glyph>> glyphs;  // in the order baked
  std::vector<std::uint8_t> atlas;                 // atlasWidth x atlasHeight, top row first

  bool operator==(const FontBake&) const = default;
};

// FNV-1a over the file's bytes: tells a baked font's file from another.
[[nodiscard]] std::uint64_t FontFileHash(std::span<const unsigned char> bytes);

// Bakes the font file's printable ASCII, Latin-1 and the few signs the game shows.
// False with `error` when the bytes are no TrueType font.
bool BakeFont(std::span<const unsigned char> bytes, FontBake& bake, std::string& error);

// C++ source whose ShippedFontBake() returns `bake` exactly.
[[nodiscard]] std::string FontBakeSource(const FontBake& bake);

// The shipped font as the build baked it (defined in the generated source); a build
// without one returns an empty bake whose hash matches no file.
[[nodiscard]] FontBake ShippedFontBake();

}  // namespace render
