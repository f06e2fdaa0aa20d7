/*
 * Builds display text without consulting the locale: numbered placeholders are filled in one pass
 * over the format, and numbers are written with std::to_chars. Both number paths turn NaN and
 * infinities into fixed words before any conversion.
 */
#include "engine/ui/TextFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace engine::ui {

std::string FormatIndexed(std::string_view format, const std::vector<std::string>& arguments) {
  std::string out;
  out.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // Doubled braces are tested before placeholders, so "{{0}}" becomes "{0}" and is not filled
    // in.
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '{') {
      const std::size_t close = format.find('}', i);
      const std::string_view number =
          close == std::string_view::npos ? std::string_view() : format.substr(i + 1, close - i - 1);
      std::size_t index = 0;
      // At most five digits are accepted, so a valid index cannot exceed 99999 or overflow.
      bool valid = !number.empty() && number.size() < 6;
      for (const char d : number) {
        if (d < '0' || d > '9') valid = false;
        index = index * 10 + static_cast<std::size_t>(d - '0');
      }
      if (valid && index < arguments.size()) {
        out += arguments[index];
        // Jumps to the closing brace. Inserted text is not scanned again, so braces inside an
        // argument stay as they are.
        i = close;
        continue;
      }
    }
    // A rejected placeholder also ends here: only its "{" is copied and the scan goes on behind
    // it, so "{7}" with two arguments comes out unchanged.
    out += c;
  }
  return out;
}

namespace {

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

template <class T>
std::string Shortest(T value) {
  if (!std::isfinite(value)) return NonFinite(static_cast<double>(value));
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc()) return NonFinite(std::nan(""));
  return std::string(buffer.data(), end);
}

}  // namespace

std::string FormatN0(double value, const NumberFormat& format) {
  if (!std::isfinite(value)) return NonFinite(value);
  const double rounded = std::round(value);  // half away from zero
  const double magnitude = std::fabs(rounded);
  // The largest finite double has 309 digits before the point, so this holds any value.
  std::array<char, 400> buffer;  // filled by to_chars before it is read
  // A whole number: exact digits, through an integer below 2^63 (quicker), else in
  // fixed notation (exact even beyond 64-bit integers).
  const auto [end, error] =
      magnitude < 9223372036854775808.0
          ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<std::uint64_t>(magnitude))
          : std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, 0);
  if (error != std::errc()) return NonFinite(std::nan(""));
  const std::string_view digits(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 * format.groupSeparator.size() + 1);
  // The sign comes from the rounded value: -0.4 rounds to negative zero, which is not below 0, and
  // gives "0".
  if (rounded < 0) out += '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever a multiple of three digits remains: 1234567 gets one before
    // index 1 (six left) and index 4 (three left), giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += format.groupSeparator;
    out += digits[i];
  }
  return out;
}

std::string FormatShortest(float value) { return Shortest(value); }
std::string FormatShortest(double value) { return Shortest(value); }

}  // namespace engine::ui
