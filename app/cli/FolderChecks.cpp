/*
 * Tests folders and files against the real file system, so that a bad path is refused with a
 * readable message. The three checks share no state and report alike: false means `error` was
 * filled, true leaves it as it was. Only the writable-folder check changes the disk.
 */
#include "app/cli/FolderChecks.h"

#include <system_error>

#include <unistd.h>

#include "engine/device/Storage.h"

namespace ledgerdash {

bool CheckWritableFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    error = "the data folder " + folder.string() + " cannot be created" + (ec ? ": " + ec.message() : "");
    return false;
  }
  const auto probe = folder / ".ledgerdash-write-check";
  const engine::WriteResult written = engine::WriteFileAtomically(probe, "ok\n");
  // Removed before the result is looked at, so the probe is cleared on both paths; whether the
  // removal itself works does not count.
  std::filesystem::remove(probe, ec);
  if (!written.ok) {
    error = "the data folder " + folder.string() + " cannot be written: " + written.error;
    return false;
  }
  return true;
}

bool CheckWritableFile(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status)) {
    if (std::filesystem::is_directory(status)) {
      error = "it is a folder";
      return false;
    }
    // access asks without opening, so an existing file keeps its contents.
    if (::access(path.c_str(), W_OK) != 0) {
      error = "it may not be written";
      return false;
    }
    return true;
  }
  // A bare name such as out.csv has no parent path and lands in the current folder.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "there is no folder " + folder.string();
    return false;
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    error = "the folder " + folder.string() + " may not be written";
    return false;
  }
  return true;
}

bool CheckContentFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "the content folder " + folder.string() + " does not exist";
    return false;
  }
  if (!std::filesystem::is_regular_file(folder / "Build.json", ec)) {
    error = "the content folder " + folder.string() + " has no Build.json";
    return false;
  }
  return true;
}

}  // namespace ledgerdash
