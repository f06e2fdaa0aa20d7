#pragma once
// Named autopilots: steering that plays a level by a simple rule, the way a level
// designer checks which endings a level allows.
//   stay        never touches the screen
//   left, right drags to that side of the track and holds there
//   seek-money  steers towards the nearest money ahead (pickups and bonuses)
//   seek-debt   steers towards the nearest debt ahead
#include <memory>
#include <span>
#include <string_view>

#include "app/headless/LevelRunner.h"

namespace ledgerdash {

struct AutopilotInfo {
  std::string_view name;
  std::string_view help;
};

std::span<const std::string_view> AutopilotNames();
// The autopilots with what each does, for --help.
std::span<const AutopilotInfo> Autopilots();
// Null for a name that is not an autopilot.
std::unique_ptr<Steering> MakeAutopilot(std::string_view name);

}  // namespace ledgerdash
