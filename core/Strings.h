#pragma once
// Path constants of the framework. The save file's path does not use them.
#include <filesystem>
#include <string>

namespace Larkspan {

struct Strings {
  static constexpr const char* BaseDirectory = "Larkspan";
  static inline const std::string DataPath = (std::filesystem::path(BaseDirectory) / "Data").string();
};

}  // namespace Larkspan
