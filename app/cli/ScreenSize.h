#pragma once
// "WxH" sizes on the command line (--size 720x1280).
#include <optional>
#include <string_view>

#include "engine/device/Screen.h"

namespace ledgerdash {

inline constexpr int kMaxScreenSide = 8192;

// Both sides whole numbers from 16 to kMaxScreenSide; empty otherwise.
std::optional<engine::Screen> ParseScreenSize(std::string_view text);

}  // namespace ledgerdash
