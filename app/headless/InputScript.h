#pragma once
// A script of timed pointer reports: what a steering file of `ledgerdash sim` holds,
// what a recorded run writes, and what a headless run feeds into the engine's pointer
// input (engine::Feed, one finger).
//
// Text, one report a line; blank lines and lines starting with '#' are ignored:
//
//   level 2                  following reports belong to the 2nd level played
//   1.25 down 0.5 0.3        at 1.25 s after the level started, finger down ...
//   1.5 move 0.42 0.3        ... moves ...
//   2 up 0.42 0.3            ... and lifts
//
// Times are seconds of game time since the level started (its tap to start), never
// decreasing within a section. Positions are fractions of the screen's width and
// height (origin bottom left), so a script plays the same on any screen size.
// Reports before any "level" line belong to every level that has no section of its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/TimedPointer.h"

namespace ledgerdash {

using engine::TimedPointerReport;

struct InputScriptSection {
  std::int32_t level = 0;  // 0: every level without a section of its own
  std::vector<TimedPointerReport> reports;

  friend bool operator==(const InputScriptSection&, const InputScriptSection&) = default;
};

struct InputScript {
  static constexpr std::size_t kMaxBytes = 16u << 20;

  std::vector<InputScriptSection> sections;

  // The reports for the n-th level played (1-based).
  [[nodiscard]] const std::vector<TimedPointerReport>& ForLevel(std::int32_t level) const;

  friend bool operator==(const InputScript&, const InputScript&) = default;
};

struct InputScriptResult {
  std::optional<InputScript> script;
  std::string error;  // "line 3: ..." when the text is not a script
};

InputScriptResult ParseInputScript(std::string_view text);
// The text form; parsing it gives the same script back, times and positions exactly.
std::string FormatInputScript(const InputScript& script);

}  // namespace ledgerdash
