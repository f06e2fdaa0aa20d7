#pragma once
// What a difficulty from 0 (gentle) to 1 (hard) sets in a generated level. The table
// in docs/levels.md lists the same numbers.
#include <cstdint>

namespace ledgerdash {

struct DifficultySettings {
  float moveSpeed = 8;              // the runner's speed, units a second
  int sections = 6;                 // challenge sections between the start and the finish straight
  float gap = 12;                   // free track between the groups of a section
  std::int32_t moneyMoney = 1000;   // each note
  std::int32_t debtAmount = 6000;   // a typical bill (drawn from 0.6 to 1.4 times this)
  std::int32_t bonusAmount = 8000;  // a typical bonus
  double twoLaneDebtShare = 0;      // share of debt zones that bill two lanes, leaving a one-lane safe line
  int flights = 1;                  // flights of stairs
  std::int32_t climbLossPerSecond = 400;
  int choices = 1;                    // choice gates (a bonus beside a debt)
  std::int32_t targetMargin = 20000;  // the winning line's balance over the success threshold
};

// Difficulty is clamped to [0, 1].
DifficultySettings SettingsFor(double difficulty);

}  // namespace ledgerdash
