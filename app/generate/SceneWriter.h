#pragma once
// Writes a generated level as a scene file in the hand-made levels' form: the stage
// placed once with the track's points and the runner's numbers, then one line per
// placed template with its distance, offset and amount, so that a designer can read
// and change it like any other level.
#include <string>

#include "app/generate/LevelPlan.h"

namespace ledgerdash {

// The same plan always gives the same text. `proven`, when not empty, is a sentence
// on how the autopilots played it, written into the header comment.
std::string WriteScene(const LevelPlan& plan, const std::string& proven = {});

// A number as the level files write it: up to one decimal, no trailing zeros.
std::string FormatNumber(double value);

}  // namespace ledgerdash
