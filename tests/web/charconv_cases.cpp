// Number conversions as the engine uses them (shortest text of floats and doubles,
// whole numbers in fixed notation, parsing), printed one case a line. Built for the
// desktop and for the web; scripts/web-test.sh compares the two outputs.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same T. The type
// matters: 0.1f gives 0.1 as a float, but a longer text if widened to double first.
template <class T>
void Shortest(T value) {
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // to_chars writes no terminating zero, so the text goes through a std::string, which lives until
  // printf returns.
  std::printf("%s %s\n", sizeof(T) == 4 ? "float" : "double",
              ec == std::errc() ? std::string(buffer.data(), end).c_str() : "error");
}

// The largest double has 309 digits before the point, so 400 characters hold any finite value.
void Fixed0(double value) {
  std::array<char, 400> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 0);
  std::printf("fixed0 %s\n", ec == std::errc() ? std::string(buffer.data(), end).c_str() : "error");
}

void Parse(std::string_view text) {
  // from_chars leaves the value alone when it fails, so "abc" and "1e400" both print -1.
  double value = -1;
  // Parsing stops at the first character that does not fit: "12abc" is ok with 2 used, "0x10"
  // reads 0 with 1 used. A leading space or plus sign is invalid.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool ok = ec == std::errc();
  std::array<char, 64> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::printf("parse \"%.*s\" %s used %d value %s\n", static_cast<int>(text.size()), text.data(),
              ok                                     ? "ok"
              : ec == std::errc::result_out_of_range ? "range"
                                                     : "invalid",
              static_cast<int>(end - text.data()), std::string(buffer.data(), written.ptr).c_str());
}

}  // namespace

int main() {
  // Includes negative zero and both ends of the range: 5e-324 is the smallest positive double,
  // 1.79...e308 the largest.
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            0.1,
                            0.5,
                            1.5,
                            2.25,
                            1.0 / 3.0,
                            100.0,
                            1e15,
                            1e16,
                            1e17,
                            1e21,
                            1e22,
                            123456789.0,
                            1234567890123.0,
                            0.001,
                            0.0001,
                            1e-5,
                            1e-7,
                            5e-324,
                            1.7976931348623157e308,
                            2.5e-8,
                            16.666666666666668,
                            1.0 / 60.0,
                            60.0,
                            9375.0,
                            -28000.0,
                            3.100000161677599};
  for (const double d : doubles) Shortest(d);
  const float floats[] = {0.0f,  1.0f,   0.1f,        0.2f,          0.3f,         1.5f,  -2.75f, 1.0f / 3.0f,
                          1e10f, 1e-10f, 16777216.0f, 3.4028235e38f, 1.0f / 60.0f, 0.25f, 0.95f,  0.05f};
  for (const float f : floats) Shortest(f);
  // Fixed notation prints the stored value exactly: 123456789012345678 has no double of its own
  // and comes out as 123456789012345680.
  const double wholes[] = {0.0, 1.0, -1.0, 1234.0, 1e20, 1.8446744073709552e19, 123456789012345678.0, 9375.0};
  for (const double w : wholes) Fixed0(w);
  const char* texts[] = {"0",    "1",     "-1",   "0.5",   "1e3",
                         "1E-3", "12abc", "",     "-",     "+1",
                         " 1",   "abc",   "0x10", "1e400", "0.016666666666666666",
                         ".5",   "5.",    "inf",  "nan",   "-0"};
  for (const char* t : texts) Parse(t);

  // Random values across the range, the same on both sides.
  std::mt19937_64 random(7);
  // The standard fixes this generator's sequence for a given seed but not the results of its
  // distributions, so the values are derived by plain arithmetic.
  for (int i = 0; i < 3000; ++i) {
    // Random bits taken as a double reach every exponent; infinities and NaNs are skipped.
    const std::uint64_t bits = random();
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) Shortest(d);
    // Thousandths from -1000 to 999.999, rounded to float.
    const float f = static_cast<float>(static_cast<double>(random() % 2000000) / 1000.0 - 1000.0);
    Shortest(f);
    // A fraction from 0 to 1, both included, whose text is then parsed back as a round trip.
    const double screen = static_cast<double>(random() % 100000) / 99999.0;
    Shortest(screen);
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), screen);
    Parse(std::string_view(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data())));
  }
  return 0;
}
