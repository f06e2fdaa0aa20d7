/*
 * Turns UTF-8 text with colour tags into glyph quads centred in a box, with y pointing up.
 * ParseRichText decodes the bytes and strips the tags, leaving code points that each carry a
 * colour; LayoutText breaks these into lines and places them; FitText repeats the layout at
 * smaller sizes until the block fits or it gives up. The parsed characters do not depend on size,
 * so one parse serves each try. No state is kept between calls.
 */
#include "render/TextLayout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace render {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Malformed input yields U+FFFD instead of an error. Each continuation byte adds six bits: E2 82
// AC goes 0x02, 0x82, 0x20AC, the euro sign.
std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Keeps the continuation loop below from reading past the end of the text.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {  // cut off at the end
      out.push_back(kReplacement);
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(kReplacement);
      // Skips only the lead byte, so the byte that broke the sequence is read afresh: C3 41 gives
      // U+FFFD and then "A".
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts #RRGGBB, #RRGGBBAA or a lower-case name from the table, with or without double quotes.
// "#FF8000" becomes (1, 0.502, 0, 1). Anything else gives nullopt, which makes the caller keep the
// tag as text.
std::optional<engine::Color> ParseColorValue(std::string_view value) {
  // A lone quote is both front and back; the size test keeps size() - 2 from wrapping round.
  if (!value.empty() && value.front() == '"' && value.back() == '"' && value.size() >= 2) {
    value = value.substr(1, value.size() - 2);
  }
  if (!value.empty() && value.front() == '#') {
    const std::string_view hex = value.substr(1);
    // The two allowed lengths also keep hex[i + 1] in range and i / 2 within the four channels.
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    std::array<float, 4> channels{0, 0, 0, 1};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      const int hi = HexDigit(hex[i]);
      const int lo = HexDigit(hex[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return engine::Color{channels[0], channels[1], channels[2], channels[3]};
  }
  static constexpr std::array<std::pair<std::string_view, engine::Color>, 7> kNames{{
      {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},
      {"blue", {0, 0, 1, 1}},
      {"white", {1, 1, 1, 1}},
      {"black", {0, 0, 0, 1}},
      {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.65f, 0, 1}},
  }};
  for (const auto& [name, color] : kNames) {
    if (name == value) return color;
  }
  return std::nullopt;
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

// The stack holds the open colours with `base` at the bottom: "a<color=red>b</color>c" gives a in
// base, b in red, c in base. A "<" that starts no known tag stays in the text.
std::vector<StyledChar> ParseRichText(std::string_view text, engine::Color base) {
  const std::vector<char32_t> cps = DecodeUtf8(text);
  std::vector<engine::Color> stack{base};
  std::vector<StyledChar> out;
  out.reserve(cps.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == U'<') {
      const auto close = std::find(cps.begin() + static_cast<std::ptrdiff_t>(i), cps.end(), U'>');
      if (close != cps.end()) {
        std::string tag;
        bool ascii = true;
        for (auto it = cps.begin() + static_cast<std::ptrdiff_t>(i) + 1; it != close; ++it) {
          // The mask below could turn a foreign character into a tag's letter, so such tags are
          // refused.
          if (*it > 0x7F) ascii = false;
          tag.push_back(static_cast<char>(*it & 0x7F));
        }
        bool consumed = false;
        if (ascii) {
          if (tag.rfind("color=", 0) == 0) {
            if (auto color = ParseColorValue(std::string_view(tag).substr(6))) {
              // The tag's alpha scales with the text's own.
              color->a *= base.a;
              stack.push_back(*color);
              consumed = true;
            }
          } else if (tag == "/color") {
            // The base colour is never popped, so stack.back() stays valid after a surplus closing
            // tag.
            if (stack.size() > 1) stack.pop_back();
            consumed = true;
          } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i") {
            consumed = true;
          }
        }
        if (consumed) {
          // Stops on the ">"; the loop's own increment steps past it.
          i = static_cast<std::size_t>(close - cps.begin());
          continue;
        }
      }
    }
    out.push_back({cps[i], stack.back()});
  }
  return out;
}

TextBlock LayoutText(const Font& font, const std::vector<StyledChar>& chars, float pixelSize, Vec2 boxMin,
                     Vec2 boxMax) {
  TextBlock block;
  const float k = pixelSize / Font::kBakeSize;
  const float boxWidth = std::max(0.0f, boxMax.x - boxMin.x);

  // Break into lines: at '\n', and before a word that would cross the box's width.
  struct Line {
    std::size_t begin, end;  // [begin, end) of chars
    float width;
  };
  std::vector<Line> lines;
  // Must add up advances and kerning just as the pen does below, or lines would sit off centre.
  const auto widthOf = [&](std::size_t begin, std::size_t end) {
    float w = 0;
    for (std::size_t i = begin; i < end; ++i) {
      w += font.Find(chars[i].codepoint).advance * k;
      if (i + 1 < end) w += font.Kerning(chars[i].codepoint, chars[i + 1].codepoint) * k;
    }
    return w;
  };
  std::size_t lineStart = 0;
  std::size_t lastSpace = std::string::npos;
  // Runs one past the end so that the last line is closed by the same branch. Empty text therefore
  // gives one empty line.
  for (std::size_t i = 0; i <= chars.size(); ++i) {
    if (i == chars.size() || chars[i].codepoint == U'\n') {
      lines.push_back({lineStart, i, widthOf(lineStart, i)});
      lineStart = i + 1;
      lastSpace = std::string::npos;
      continue;
    }
    if (IsSpace(chars[i].codepoint)) lastSpace = i;
    // Breaks only at a space after the line's start, so a single word wider than the box runs over
    // it. If four characters fit, "aa bb" overflows at the last b and splits into "aa" and "bb",
    // and the space is dropped.
    if (boxWidth > 0 && lastSpace != std::string::npos && lastSpace > lineStart &&
        widthOf(lineStart, i + 1) > boxWidth) {
      lines.push_back({lineStart, lastSpace, widthOf(lineStart, lastSpace)});
      lineStart = lastSpace + 1;
      lastSpace = std::string::npos;
    }
  }

  // Descent is subtracted, so it is expected to be negative, below the baseline.
  const float lineHeight = (font.ascent() - font.descent() + font.lineGap()) * k;
  // Gaps lie only between lines, so the last line's gap is taken off.
  const float blockHeight = lineHeight * static_cast<float>(lines.size()) - font.lineGap() * k;
  const float centreX = (boxMin.x + boxMax.x) * 0.5f;
  const float top = (boxMin.y + boxMax.y) * 0.5f + blockHeight * 0.5f;
  block.lines = static_cast<int>(lines.size());
  block.size.y = blockHeight;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    block.size.x = std::max(block.size.x, line.width);
    const float baseline = top - font.ascent() * k - lineHeight * static_cast<float>(l);
    float pen = centreX - line.width * 0.5f;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Glyph& g = font.Find(chars[i].codepoint);
      if (g.visible) {
        block.quads.push_back(
            {Vec2(pen, baseline) + g.min * k, Vec2(pen, baseline) + g.max * k, g.uvMin, g.uvMax, chars[i].color});
      }
      pen += g.advance * k;
      if (i + 1 < line.end) pen += font.Kerning(chars[i].codepoint, chars[i + 1].codepoint) * k;
    }
  }
  return block;
}

TextBlock FitText(const Font& font, const std::vector<StyledChar>& chars, float pixelSize, float minPixelSize,
                  Vec2 boxMin, Vec2 boxMax, float* usedSize) {
  const Vec2 box = glm::max(boxMax - boxMin, Vec2(0.0f));
  // The floor never exceeds the wanted size: 10 with a minimum of 14 stays at 10 and is laid out
  // once.
  const float smallest = std::min(pixelSize, std::max(minPixelSize, 1.0f));
  float size = pixelSize;
  TextBlock block = LayoutText(font, chars, size, boxMin, boxMax);
  // A few tries: wrapping changes with the size, so the block is measured again.
  for (int i = 0; i < 8 && size > smallest; ++i) {
    const Vec2 over(block.size.x > 0 ? box.x / block.size.x : 1.0f, block.size.y > 0 ? box.y / block.size.y : 1.0f);
    const float shrink = std::min(over.x, over.y);
    if (shrink >= 1 || box.x <= 0 || box.y <= 0) break;
    // A block 120 high in a box of 100 takes size 40 to about 33.3. The 0.97 cap makes each try
    // shrink by at least 3 percent, unless the floor stops it. After eight tries, or at the floor,
    // the text may still overflow.
    size = std::max(smallest, size * std::min(shrink, 0.97f));
    block = LayoutText(font, chars, size, boxMin, boxMax);
  }
  if (usedSize) *usedSize = size;
  return block;
}

}  // namespace render
