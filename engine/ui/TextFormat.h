#pragma once
// Text formatting for the interface and for reports, the same in every locale.
//
// Composite formatting with numbered placeholders: "{0}{1}%" filled with the
// arguments in order of their numbers. "{{" and "}}" stand for braces; a
// placeholder without an argument is kept as written.
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

std::string FormatIndexed(std::string_view format, const std::vector<std::string>& arguments);

// The number format of "{0:n0}": group separators every three digits, no decimals.
struct NumberFormat {
  std::string groupSeparator = ",";
};

// "{0:n0}": rounded to a whole number, half away from zero (2.5 gives 3, -2.5 gives
// -3), with group separators: 2500 gives "2,500". A value that rounds to zero has
// no sign. Not a number gives "NaN", infinities "Infinity" and "-Infinity".
std::string FormatN0(double value, const NumberFormat& format = {});

// The shortest text that reads back to the same value, with a point as the decimal
// separator whatever the locale: 12.5f gives "12.5", 0.1f gives "0.1", 1e-5f gives "1e-05".
std::string FormatShortest(float value);
std::string FormatShortest(double value);

}  // namespace engine::ui
