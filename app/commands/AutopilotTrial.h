#pragma once
// One play of one level by one autopilot, the way `balance` checks a level: a fresh
// session in a data folder of its own, booted from the splash, the level played to its
// result and stopped there.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless/LevelRunner.h"
#include "engine/base/MathUtil.h"

namespace ledgerdash {

struct TrialLevel {
  std::filesystem::path content;
  std::int32_t level = 1;  // the level number the HUD shows, when `scene` is empty
  std::string scene;       // one scene file, played as the catalogue's only level
};

// Plays the level with the named autopilot. Empty with `error` when it cannot be
// played. `failedSave` gets the run's first save that failed, and `failedContent` the
// first content file that failed to load during play, when none was set before.
// With `path`, the runner's world position is appended to it every frame of the run.
std::optional<LevelOutcome> PlayWithAutopilot(const TrialLevel& level, std::string_view pilot, std::string& error,
                                              std::string& failedSave, std::string& failedContent,
                                              std::vector<engine::Vec3>* path = nullptr);

}  // namespace ledgerdash
