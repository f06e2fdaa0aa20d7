#pragma once
// A data folder of a run's own, removed with everything in it when the run is over,
// so that a run never touches a player's save.
#include <filesystem>
#include <string>

namespace ledgerdash {

class ScratchFolder {
 public:
  // `prefix` starts the folder's name; in memory where the system has a memory file
  // system, since every save is flushed to the disk. The path is empty when no folder
  // could be made.
  explicit ScratchFolder(const char* prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Copies the folder `content`, with all it holds, into this one as "content": the
  // copy's path, or an empty path with `error` when the copy could not be made.
  std::filesystem::path CopyContent(const std::filesystem::path& content, std::string& error) const;

 private:
  std::filesystem::path path_;
};

}  // namespace ledgerdash
