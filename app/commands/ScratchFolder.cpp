/*
 * Makes a uniquely named temporary folder, can copy content into it, and deletes it all when the
 * object goes.
 */
#include "app/commands/ScratchFolder.h"

#include <unistd.h>

#include <string>
#include <system_error>

namespace ledgerdash {

namespace {

std::filesystem::path ScratchRoot() {
  std::error_code ec;
  // Falls through to the system's temporary folder when /dev/shm is missing or not writable.
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : temporary;
}

}  // namespace

ScratchFolder::ScratchFolder(const char* prefix) {
  std::string pattern = (ScratchRoot() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp fills in the X's in place, so `pattern` then holds the real name; on failure `path_`
  // stays empty.
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

std::filesystem::path ScratchFolder::CopyContent(const std::filesystem::path& content, std::string& error) const {
  const std::filesystem::path copy = path_ / "content";
  std::error_code ec;
  std::filesystem::copy(content, copy, std::filesystem::copy_options::recursive, ec);
  if (!ec) return copy;
  error = "cannot copy the content folder " + content.string() + ": " + ec.message();
  return {};
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace ledgerdash
