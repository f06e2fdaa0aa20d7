#pragma once
// The layout grammar: a level is a start straight, a run of sections (straights, left
// and right curves, S-bends, straights carrying a flight of stairs), each holding one
// challenge, and the finish straight. The sequence, the shapes and their sizes are
// drawn from the seed; the turns stay within what the camera follows.
#include <vector>

#include "app/generate/Difficulty.h"
#include "app/generate/GeneratorRandom.h"
#include "app/generate/LevelPlan.h"

namespace ledgerdash {

// Limits every generated track keeps.
struct GrammarLimits {
  static constexpr float kStartLength = 14;   // before the first challenge
  static constexpr float kFinishLength = 45;  // the finish straight, clear of everything
  static constexpr float kMaxSlope = 0.28f;   // sideways units per unit along z in a turn
  static constexpr float kMaxSideways = 10;   // how far the track strays from x = 0
  static constexpr float kStairsRunUp = 8;    // straight before the stairs' flat part
  static constexpr float kStairsFlat = 28;    // the flat, exactly straight part that holds a flight
};

// Picks the sections (with their shapes and lengths along z) and the track's control
// points through them. Distances along the track are filled in by MeasureSections.
void LayOutSections(const DifficultySettings& settings, GeneratorRandom& random, LevelPlan& plan);

// Fills each section's distances along the track (needs a current engine context).
void MeasureSections(LevelPlan& plan);

}  // namespace ledgerdash
