#pragma once
// The game's moments that the player hears: raised where the game has no event of
// its own for them (a pickup, a debt, a stair, an ending, a star, a reward icon, a
// count-up tick). The sound manager listens; gameplay never plays a sound itself.
#include <cstdint>
#include <string_view>

#include "engine/base/Event.h"

namespace DefaultNamespace {

enum class GameMoment : std::int32_t {
  LevelStart,  // the level record moves to Started
  TapToStart,  // the tap-to-start control is tapped
  MoneyPickup,
  Bonus,            // a debt object that adds money
  DebtHit,          // a debt object that takes money and holds the runner to a side
  DebtCollectable,  // a floating debt object that takes money
  StairsStep,
  StairsLanding,
  FinishLine,
  EndingSuccess,
  EndingFight,
  EndingJail,
  EndingHang,
  StarPop,
  RewardIcon,  // a flying money or gold icon arrives
  CountUp,     // a counter on the screen moves on
  Button,      // any button of the interface is pressed
  FightBlow,   // a minion's punch lands
  LevelLost,   // the level record ends with a loss
  Purchase,    // the wardrobe sells an item
  BuyRefused,  // the wardrobe's buy is tapped without the gold for it
};

inline constexpr int kGameMomentCount = static_cast<int>(GameMoment::BuyRefused) + 1;

// "MoneyPickup", ...: the names the cue table uses.
std::string_view ToString(GameMoment moment);
bool ParseGameMoment(std::string_view name, GameMoment& moment);

class GameMoments {
 public:
  static engine::Event<GameMoment>& Happened();
  static void Raise(GameMoment moment) { Happened().Raise(moment); }
  // The ending moment of an ending's name ("success", "fight", "jail", "hang").
  static void RaiseEnding(std::string_view ending);
};

}  // namespace DefaultNamespace
