#pragma once
// Text as the interface shows it: rich-text colour tags read, then laid out in a
// rectangle with line breaks and word wrap, each line centred, the block centred
// vertically. Positions are screen pixels, origin bottom left, y up.
//
// Tags: <color=#RRGGBB>, <color=#RRGGBBAA> or <color=name> (red, green, blue, white,
// black, yellow, orange) up to </color>, nested; <b>, </b>, <i>, </i> are accepted
// and ignored. Anything else in angle brackets is shown as written.
#include <string_view>
#include <vector>

#include "engine/base/Color.h"
#include "render/Font.h"

namespace render {

struct StyledChar {
  char32_t codepoint = 0;
  engine::Color color;
};

// Decodes UTF-8 (a broken sequence gives U+FFFD) and applies the colour tags.
std::vector<StyledChar> ParseRichText(std::string_view text, engine::Color base);

struct GlyphQuad {
  Vec2 min{0.0f};
  Vec2 max{0.0f};
  Vec2 uvMin{0.0f};
  Vec2 uvMax{0.0f};
  engine::Color color;
};

struct TextBlock {
  std::vector<GlyphQuad> quads;
  int lines = 0;
  Vec2 size{0.0f};  // width of the widest line, height of all lines
};

// Lays `chars` out at `pixelSize` (the em height in screen pixels) inside the box.
// Lines longer than the box wrap at spaces where they can.
TextBlock LayoutText(const Font& font, const std::vector<StyledChar>& chars, float pixelSize, Vec2 boxMin, Vec2 boxMax);

// As LayoutText, shrunk (down to `minPixelSize`) until the block fits the box: a long
// number stays inside its counter. `usedSize` gets the em height chosen.
TextBlock FitText(const Font& font, const std::vector<StyledChar>& chars, float pixelSize, float minPixelSize,
                  Vec2 boxMin, Vec2 boxMax, float* usedSize = nullptr);

}  // namespace render
