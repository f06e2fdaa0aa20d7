#pragma once
// A generated level before it is written: the track's control points, the runner's
// numbers, the sections the layout grammar chose and every template placed on the
// track by distance and sideways offset.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ledgerdash {

// The three lanes, as the level design rules place them.
inline constexpr float kLaneOffsets[3] = {-1.6f, 0.0f, 1.6f};
enum class Lane { Left = 0, Middle = 1, Right = 2 };

// The track's shape of a section.
enum class TrackShape { Straight, CurveLeft, CurveRight, SBend, StairsStraight, FinishStraight };
// What a section holds for the player.
enum class Challenge {
  None,              // the start and the finish straight
  MoneyStreak,       // notes along a line to steer
  DebtZone,          // bills that leave a safe line of one or two lanes
  ChoiceGate,        // a bonus beside a debt
  ContinuousDebts,   // debts that bill over 2 s, money beside them
  CollectableDebts,  // floating debts among the notes
  Stairs,            // a flight of stairs
};

std::string_view NameOf(TrackShape shape);
std::string_view NameOf(Challenge challenge);

struct Section {
  TrackShape shape = TrackShape::Straight;
  Challenge challenge = Challenge::None;
  float length = 0;  // along z
  float shift = 0;   // sideways change of x over the section (curves, S-bends: the first half)
  // Filled once the track is measured: the stretch along the track, in world units.
  float startDistance = 0;
  float endDistance = 0;
  // The straight part where stairs may stand (StairsStraight only).
  float flatStart = 0;
  float flatEnd = 0;
};

struct Vec3Plan {
  float x = 0, y = 0, z = 0;
};

struct Placement {
  std::string templateKey;  // "Templates/Money"
  float distance = 0;
  float offset = 0;
  std::optional<std::int32_t> moneyCount;  // debt objects: their amount
  std::string comment;                     // a line written above it, when not empty
};

struct RunnerNumbers {
  std::int32_t startMoney = 0;
  float moveSpeed = 9;
  std::int32_t moneyMoney = 1000;
  std::int32_t climbMoneyLossPerSecond = 500;
};

struct LevelPlan {
  std::uint64_t seed = 0;
  std::uint32_t attempt = 0;
  double difficulty = 0;
  std::vector<Vec3Plan> points;
  std::vector<Section> sections;
  std::vector<Placement> placements;
  RunnerNumbers runner;
  float trackLength = 0;
  // What the placer's model expects each autopilot to end with, in the order of
  // AutopilotNames() (from its start money, climbing left out).
  std::array<double, 5> expected{};
};

}  // namespace ledgerdash
