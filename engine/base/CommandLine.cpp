/*
 * Looks up settings by scanning the arguments or asking the environment, with nullopt for no
 * value.
 */
#include "engine/base/CommandLine.h"

#include <cstdlib>

namespace engine {

std::optional<std::string> FlagValue(int argc, const char* const* argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == flag && i + 1 < argc) return std::string(argv[i + 1]);
    // The '=' must follow the flag directly, so --seeds=3 doesn't match --seed; --seed= gives an
    // empty string, not nullopt.
    if (arg.starts_with(flag) && arg.size() > flag.size() && arg[flag.size()] == '=') {
      return std::string(arg.substr(flag.size() + 1));
    }
  }
  return std::nullopt;
}

std::optional<std::string> EnvironmentValue(const char* name) {
  if (!name) return std::nullopt;
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace engine
