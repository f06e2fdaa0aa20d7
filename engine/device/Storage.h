#pragma once
// Files and folders: the persistent data folder, whole-file reads, and writes that
// never leave a half-written file behind.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The folder for an app's persistent data, in this order:
//   1. a command-line flag "--data-dir <path>" or "--data-dir=<path>"
//   2. the environment variable named `environmentVariable`
//   3. the per-user default: $XDG_DATA_HOME/<appName>, else ~/.local/share/<appName>,
//      else ./<appName>-data
std::filesystem::path ResolveDataFolder(int argc, const char* const* argv, std::string_view appName,
                                        const char* environmentVariable);
// Creates the folder and its parents; logs an error and returns false on failure.
bool PrepareDataFolder(const std::filesystem::path& folder);

std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

struct WriteResult {
  bool ok = false;
  std::string error;
};
// Writes to a temporary file in the same folder, flushes it to the disk, then
// replaces `path` with it in one step. On failure the old file is left as it was.
WriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// Renames an unreadable file to "<name>.corrupt-<unix time>" (a number is appended
// if that exists) so that nothing is lost; returns the new path, empty on failure.
std::filesystem::path MoveAside(const std::filesystem::path& path);

}  // namespace engine
