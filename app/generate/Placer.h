#pragma once
// Fills the sections of a laid-out level with the shipped templates: money, money
// rows, debts, continuous and floating debts, bonuses, bonus gates and stairs.
// Each section's content is drawn from the seed; of a few drawn variants the placer
// keeps the one that brings a simple model of the autopilots' balances closest to
// the spread of endings a level needs (one line wins, the others lose by different
// depths). The proof plays the level; the model only guides the draw.
#include <array>

#include "app/generate/Difficulty.h"
#include "app/generate/GeneratorRandom.h"
#include "app/generate/LevelPlan.h"

namespace ledgerdash {

// The autopilots the model follows, in the order of AutopilotNames().
enum class Pilot { Stay = 0, Left = 1, Right = 2, SeekMoney = 3, SeekDebt = 4 };
using PilotBalances = std::array<double, 5>;

// Places every section's challenge and sets the runner's numbers. Returns the model's
// balances at the finish (from a start of 0, climbing left out).
PilotBalances PlaceChallenges(const DifficultySettings& settings, GeneratorRandom& random, LevelPlan& plan);

}  // namespace ledgerdash
