/*
 * Maps one difficulty to a level's settings by straight lines between a gentle and a hard value,
 * rounded to steps.
 */
#include "app/generate/Difficulty.h"

#include <algorithm>
#include <cmath>

namespace ledgerdash {

namespace {

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

std::int32_t RoundTo(double value, double step) {
  // Rounds to the nearest multiple, halves away from zero: at difficulty 0.5 the target margin is
  // 12750, 25.5 steps of 500, so 13000. The step must be a whole number, since the cast drops a
  // fraction.
  return static_cast<std::int32_t>(std::lround(value / step) * static_cast<long>(step));
}

}  // namespace

DifficultySettings SettingsFor(double difficulty) {
  const double d = std::clamp(difficulty, 0.0, 1.0);
  DifficultySettings s;
  // Doubling before rounding keeps half units: 9.75 becomes 10, and 10.5 stays.
  s.moveSpeed = static_cast<float>(std::round(Lerp(9.0, 12.0, d) * 2.0) / 2.0);
  s.sections = static_cast<int>(std::lround(Lerp(4.0, 6.0, d)));
  s.gap = static_cast<float>(std::round(Lerp(14.0, 8.0, d)));
  s.moneyMoney = RoundTo(Lerp(800.0, 500.0, d), 100.0);
  s.debtAmount = RoundTo(Lerp(7000.0, 10000.0, d), 500.0);
  s.bonusAmount = RoundTo(Lerp(7000.0, 4000.0, d), 500.0);
  s.twoLaneDebtShare = Lerp(0.1, 0.7, d);
  s.flights = d < 0.6 ? 1 : 2;
  s.climbLossPerSecond = RoundTo(Lerp(400.0, 900.0, d), 50.0);
  s.choices = static_cast<int>(std::lround(Lerp(1.0, 4.0, d)));
  s.targetMargin = RoundTo(Lerp(24000.0, 1500.0, d), 500.0);
  return s;
}

}  // namespace ledgerdash
