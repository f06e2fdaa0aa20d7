/*
 * Maps moments to names and back, and raises them through one event kept in a run-state slot. Both
 * lookups share the name table.
 */
#include "feedback/GameMoments.h"

#include "engine/Engine.h"

namespace DefaultNamespace {

namespace {

// Entries follow the enum's order, since the enum value is the index. Too many names fail to
// compile; too few leave empty entries at the end.
constexpr std::string_view kNames[kGameMomentCount] = {
    "LevelStart",    "TapToStart", "MoneyPickup",   "Bonus",       "DebtHit",    "DebtCollectable", "StairsStep",
    "StairsLanding", "FinishLine", "EndingSuccess", "EndingFight", "EndingJail", "EndingHang",      "StarPop",
    "RewardIcon",    "CountUp",    "Button",        "FightBlow",   "LevelLost",  "Purchase",        "BuyRefused"};

struct MomentsState {
  engine::Event<GameMoment> happened;
};
const engine::RunStateSlot<MomentsState> kMomentsState;

}  // namespace

std::string_view ToString(GameMoment moment) {
  const auto i = static_cast<int>(moment);
  return i >= 0 && i < kGameMomentCount ? kNames[i] : "Unknown";
}

bool ParseGameMoment(std::string_view name, GameMoment& moment) {
  // The match is exact, including case; on failure `moment` keeps its old value.
  for (int i = 0; i < kGameMomentCount; ++i) {
    if (kNames[i] == name) {
      moment = static_cast<GameMoment>(i);
      return true;
    }
  }
  return false;
}

engine::Event<GameMoment>& GameMoments::Happened() { return kMomentsState.Get().happened; }

// Any other name raises nothing.
void GameMoments::RaiseEnding(std::string_view ending) {
  if (ending == "success") Raise(GameMoment::EndingSuccess);
  if (ending == "fight") Raise(GameMoment::EndingFight);
  if (ending == "jail") Raise(GameMoment::EndingJail);
  if (ending == "hang") Raise(GameMoment::EndingHang);
}

}  // namespace DefaultNamespace
