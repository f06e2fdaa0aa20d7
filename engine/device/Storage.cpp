#include "engine/device/Storage.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "engine/base/CommandLine.h"
#include "engine/base/Log.h"
#include "engine/device/Persistence.h"

namespace engine {

namespace fs = std::filesystem;

fs::path ResolveDataFolder(int argc, const char* const* argv, std::string_view appName,
                           const char* environmentVariable) {
  if (auto flag = FlagValue(argc, argv, "--data-dir")) return fs::path(*flag);
  if (auto variable = EnvironmentValue(environmentVariable)) return fs::path(*variable);
  if (auto xdg = EnvironmentValue("XDG_DATA_HOME")) return fs::path(*xdg) / appName;
  if (auto home = EnvironmentValue("HOME")) return fs::path(*home) / ".local" / "share" / appName;
  return fs::path(std::string(appName) + "-data");
}

bool PrepareDataFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    LogError("Cannot create the data folder " + folder.string() + ": " + ec.message());
    return false;
  }
  return true;
}

std::optional<std::string> ReadTextFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

WriteResult WriteFileAtomically(const fs::path& path, std::string_view content) {
  const fs::path temporary = path.string() + ".tmp";
  // A leftover temporary (or a link planted in its place) is removed, never followed:
  // the new one is created exclusively and a link at its name makes the open fail.
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return {false, std::string("cannot open ") + temporary.string() + ": " + std::strerror(errno)};
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string error = std::strerror(errno);
      ::close(fd);
      ::unlink(temporary.c_str());
      return {false, "cannot write " + temporary.string() + ": " + error};
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const std::string error = std::strerror(errno);
    ::unlink(temporary.c_str());
    return {false, "cannot flush " + temporary.string() + ": " + error};
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string error = std::strerror(errno);
    ::unlink(temporary.c_str());
    return {false, "cannot replace " + path.string() + ": " + error};
  }
  // Flush the folder too, so that the rename itself survives a power cut.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  PersistWrittenFile(path);
  return {true, {}};
}

fs::path MoveAside(const fs::path& path) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  fs::path target = path.string() + ".corrupt-" + std::to_string(seconds);
  for (int n = 1; fs::exists(target) && n < 1000; ++n) {
    target = path.string() + ".corrupt-" + std::to_string(seconds) + "-" + std::to_string(n);
  }
  std::error_code ec;
  fs::rename(path, target, ec);
  return ec ? fs::path() : target;
}

}  // namespace engine
