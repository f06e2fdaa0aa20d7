// Money and debt tell apart by colour for every player: the shipped content's money
// and debt colours, and the money bar's two fills, stay far apart (CIE76 colour
// difference of 20 or more) under simulated deuteranopia, protanopia and tritanopia,
// and the bar's fills differ in lightness as well as hue.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using Rgb = std::array<double, 3>;
using Matrix = std::array<std::array<double, 3>, 3>;

const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

nlohmann::json Read(const std::string& file) {
  std::ifstream in(kContent / file);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str(), nullptr, true, true);
}

// The colour of the named object's first component that has one.
Rgb ColourOf(const std::string& file, const std::string& object) {
  std::optional<Rgb> found;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
    if (found || !node.is_object()) return;
    if (node.value("name", "") == object && node.contains("components")) {
      for (const auto& component : node["components"]) {
        const auto& fields = component.value("fields", nlohmann::json::object());
        if (fields.contains("color")) {
          found = Rgb{fields["color"][0], fields["color"][1], fields["color"][2]};
          return;
        }
      }
    }
    if (node.contains("children")) {
      for (const auto& child : node["children"]) walk(child);
    }
  };
  walk(Read(file)["root"]);
  EXPECT_TRUE(found) << file << ": no colour on \"" << object << "\"";
  return found.value_or(Rgb{});
}

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Colour vision deficiencies at full severity, on linear RGB.
const Matrix kDeuteranopia = {
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
const Matrix kProtanopia = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
const Matrix kTritanopia = {
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};
const Matrix kNormal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// CIELAB (D65) of an sRGB colour as seen through `vision`.
Rgb Lab(const Rgb& srgb, const Matrix& vision) {
  Rgb l{};
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    for (int j = 0; j < 3; ++j) v += vision[i][j] * Linear(srgb[j]);
    l[i] = std::clamp(v, 0.0, 1.0);
  }
  const double x = (0.4124 * l[0] + 0.3576 * l[1] + 0.1805 * l[2]) / 0.95047;
  const double y = 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
  const double z = (0.0193 * l[0] + 0.1192 * l[1] + 0.9505 * l[2]) / 1.08883;
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double DeltaE(const Rgb& a, const Rgb& b, const Matrix& vision) {
  const Rgb la = Lab(a, vision), lb = Lab(b, vision);
  return std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) +
                   (la[2] - lb[2]) * (la[2] - lb[2]));
}

struct Pair {
  const char* name;
  Rgb money, debt;
};

TEST(PaletteTest, MoneyAndDebtStayApartForEveryKindOfColourVision) {
  const Pair pairs[] = {
      {"pickup and debt block", ColourOf("Templates/Money.json", "Note"), ColourOf("Templates/Debt.json", "Block")},
      {"pickup and debt bag", ColourOf("Templates/Money.json", "Note"),
       ColourOf("Templates/DebtCollectable.json", "Bag")},
      {"pickup and debt wall", ColourOf("Templates/Money.json", "Note"),
       ColourOf("Templates/DebtContinuous.json", "Wall")},
      {"the bar's fills", ColourOf("Templates/Hud.json", "Green Fill"), ColourOf("Templates/Hud.json", "Red Fill")},
  };
  const std::pair<const char*, const Matrix*> visions[] = {{"deuteranopia", &kDeuteranopia},
                                                           {"protanopia", &kProtanopia},
                                                           {"tritanopia", &kTritanopia},
                                                           {"normal", &kNormal}};
  for (const Pair& pair : pairs) {
    for (const auto& [vision, matrix] : visions) {
      EXPECT_GE(DeltaE(pair.money, pair.debt, *matrix), 20.0) << pair.name << " under " << vision;
    }
  }
  // The fills differ in lightness too, so the bar reads without hue at all.
  const double green = Lab(ColourOf("Templates/Hud.json", "Green Fill"), kNormal)[0];
  const double red = Lab(ColourOf("Templates/Hud.json", "Red Fill"), kNormal)[0];
  EXPECT_GE(std::abs(green - red), 20.0);
}

TEST(PaletteTest, TheSimulationSeesTheOldPairAsTooClose) {
  // The pair this game first shipped (#3CCB5A and #F0524F) is 8.9 apart for a
  // deuteranope: the simulation sees the trouble that pair had.
  EXPECT_NEAR(DeltaE({0.235, 0.796, 0.353}, {0.941, 0.322, 0.31}, kDeuteranopia), 8.9, 0.3);
}

}  // namespace
