/*
 * Reads a size such as 720x1280 by splitting at the first x, small or capital, and checking each
 * side on its own.
 */
#include "app/cli/ScreenSize.h"

#include <charconv>

namespace ledgerdash {

namespace {

std::optional<int> Side(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Refuses leftovers: in "64x64x2" the second side is "64x2", where the parse stops at the x with
  // 64 already read.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value < 16 || value > kMaxScreenSide) return std::nullopt;
  return value;
}

}  // namespace

std::optional<engine::Screen> ParseScreenSize(std::string_view text) {
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = Side(text.substr(0, x));
  const auto h = Side(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return engine::Screen{*w, *h};
}

}  // namespace ledgerdash
