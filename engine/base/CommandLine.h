#pragma once
// Settings a front-end takes from its command line or its environment.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The value of "<flag> <value>" or "<flag>=<value>"; absent when the flag is missing
// or has no value.
std::optional<std::string> FlagValue(int argc, const char* const* argv, std::string_view flag);
// The value of an environment variable; absent when unset or empty.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace engine
