/*
 * Names the states and results of a level, with fixed integer values and a text form for each.
 */
#pragma once
#include <cstdint>
#include <string_view>

namespace Larkspan {

enum class LevelState : std::int32_t { None = 0, Loaded = 1, Started = 2, Ended = 3 };
enum class GameResult : std::int32_t { None = 0, Lose = 1, Win = 2 };

std::string_view ToString(LevelState state);
std::string_view ToString(GameResult result);

}  // namespace Larkspan
