#include "engine/device/Storage.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/run/RunState.h"
#include "engine/base/CommandLine.h"
#include "engine/base/Log.h"
#include "engine/device/Persistence.h"

#ifdef __EMSCRIPTEN__
// The web build's C library has no renameat2; MoveAside takes its other way.
#define RENAME_NOREPLACE 1
static int renameat2(int, const char*, int, const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}
#endif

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
  std::string cause = ec ? ec.message() : std::string();
  if (ec || !IsReachableFolder(folder, cause)) {
    LogError("Cannot create the data folder " + folder.string() + ": " + cause);
    return false;
  }
  return true;
}

bool IsReachableFolder(const fs::path& folder, std::string& cause) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    cause = errno == ENOENT ? "no folder " + folder.string()
                            : "cannot reach " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    cause = folder.string() + " is not a folder";
    return false;
  }
  return true;
}

namespace {

struct FailedSaves {
  std::optional<FailedSave> first;
};
const RunStateSlot<FailedSaves> kFailedSaves;

}  // namespace

void ReportFailedSave(const fs::path& file, const std::string& cause) {
  if (!HasCurrentContext()) return;
  auto& saves = kFailedSaves.Get();
  if (!saves.first) saves.first = FailedSave{file, cause};
}

const FailedSave* FirstFailedSave() {
  if (!HasCurrentContext()) return nullptr;
  const auto& saves = kFailedSaves.Get();
  return saves.first ? &*saves.first : nullptr;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::Close() {
  const int fd = fd_;
  fd_ = -1;
  return fd >= 0 ? ::close(fd) : 0;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::optional<std::string> ReadWholeFile(int fd) {
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

FileRead ReadExistingFile(const fs::path& path) {
  FileRead result;
  // Non-blocking: opening a pipe for reading would otherwise wait for a writer.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) {
    if (errno == ENOENT) return result;
    result.status = errno == ENXIO ? FileRead::Status::NotAFile : FileRead::Status::Unreadable;
    result.error = std::strerror(errno);
    return result;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    result.status = FileRead::Status::Unreadable;
    result.error = std::strerror(errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.status = FileRead::Status::NotAFile;
    result.error = "not a regular file";
    return result;
  }
  auto text = ReadWholeFile(file.get());
  if (!text) {
    result.status = FileRead::Status::Unreadable;
    result.error = std::strerror(errno);
    return result;
  }
  result.status = FileRead::Status::Text;
  result.text = std::move(*text);
  return result;
}

std::optional<std::string> ReadTextFile(const fs::path& path) {
  FileRead read = ReadExistingFile(path);
  if (read.status != FileRead::Status::Text) return std::nullopt;
  return std::move(read.text);
}

namespace {

constexpr int kMaxLinks = 40;

// Writes all of `content` to `fd`; false with errno set on a failed or short write.
bool WriteAll(int fd, std::string_view content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Where a write to `path` lands: the path itself, or the end of its chain of links.
std::optional<fs::path> WriteTarget(const fs::path& path, std::string& error) {
  fs::path current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::error_code ec;
    const fs::path link = fs::read_symlink(current, ec);
    if (ec) {
      error = "cannot follow the link " + current.string() + ": " + ec.message();
      return std::nullopt;
    }
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  error = "too many links from " + path.string();
  return std::nullopt;
}

// A name beside `file` that nothing else uses: "<name>.tmp-<pid>-<random>". The
// process id tells the leftovers of a process that is gone from the temporaries of
// one that is still writing.
std::string TemporarySuffix() {
  static std::mt19937_64 random{
      std::random_device{}() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(::getpid())};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-";
  std::uint64_t bits = random();
  for (int i = 0; i < 10; ++i, bits /= 36) suffix += kDigits[bits % 36];
  return suffix;
}

// Whether the temporary "<name>.tmp-<rest>" may belong to a write still under way
// in another process: its name carries the id of a process that is alive.
bool OwnedByAnotherLiveProcess(std::string_view rest) {
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 10) return false;
  long long pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid()) return false;
  // EPERM: alive, under another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Temporary files of `file` left by writes that never finished: removed when they
// are files or links (unlinking never follows a link) and no live process may be
// writing them; anything else is left alone.
void ClearTemporaryLeftovers(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string name = file.filename().string();
  const std::string exact = name + ".tmp";
  const std::string prefix = name + ".tmp-";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (entry != exact && !entry.starts_with(prefix)) continue;
    if (entry != exact && OwnedByAnotherLiveProcess(std::string_view(entry).substr(prefix.size()))) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) ::unlink(it->path().c_str());
  }
}

fs::path SetAsideName(const fs::path& path, long long seconds, int n) {
  std::string name = path.string();
  name += ".corrupt-";
  name += std::to_string(seconds);
  if (n > 0) {
    name += '-';
    name += std::to_string(n);
  }
  return fs::path(name);
}

long long UnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

constexpr int kMaxSetAsideNames = 100000;

// Copies the bytes of `from` into a new file `to`; fails when `to` exists.
bool CopyToNewFile(const fs::path& from, const fs::path& to, int& error) {
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!in) {
    error = errno;
    return false;
  }
  auto bytes = ReadWholeFile(in.get());
  if (!bytes) {
    error = errno;
    return false;
  }
  FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out) {
    error = errno;
    return false;
  }
  if (!WriteAll(out.get(), *bytes)) {
    error = errno;
    ::unlink(to.c_str());
    return false;
  }
  if (::fsync(out.get()) != 0) {
    error = errno;
    ::unlink(to.c_str());
    return false;
  }
  return true;
}

}  // namespace

WriteResult WriteFileAtomically(const fs::path& path, std::string_view content) {
  std::string linkError;
  const auto target = WriteTarget(path, linkError);
  if (!target) return {false, linkError};
  // The temporary is created exclusively under a fresh name, so a leftover of any
  // kind (a file, a folder, a planted link) neither blocks the write nor is followed.
  fs::path temporary;
  FileDescriptor fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    temporary = target->string() + TemporarySuffix();
    fd = FileDescriptor(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd && errno != EEXIST) break;
  }
  if (!fd) return {false, std::string("cannot open ") + temporary.string() + ": " + std::strerror(errno)};
  const auto fail = [&](const std::string& what) {
    const std::string error = std::strerror(errno);
    fd = FileDescriptor();
    ::unlink(temporary.c_str());
    return WriteResult{false, what + ": " + error};
  };
  if (!WriteAll(fd.get(), content)) return fail("cannot write " + temporary.string());
  if (::fsync(fd.get()) != 0) return fail("cannot flush " + temporary.string());
  if (fd.Close() != 0) return fail("cannot flush " + temporary.string());
  if (std::rename(temporary.c_str(), target->c_str()) != 0) return fail("cannot replace " + target->string());
  // Flush the folder too, so that the rename itself survives a power cut.
  const fs::path folder = target->has_parent_path() ? target->parent_path() : fs::path(".");
  if (FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) ::fsync(dir.get());
  ClearTemporaryLeftovers(*target);
  PersistWrittenFile(*target);
  return {true, {}};
}

fs::path MoveAside(const fs::path& path) {
  const long long seconds = UnixSeconds();
  for (int n = 0; n < kMaxSetAsideNames; ++n) {
    const fs::path target = SetAsideName(path, seconds, n);
    // RENAME_NOREPLACE: the rename fails rather than replace a name that exists.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return {};
    // A file system without RENAME_NOREPLACE: a second link is made exclusively,
    // then the old name goes; a folder is renamed when its new name is free.
    if (::link(path.c_str(), target.c_str()) == 0) {
      ::unlink(path.c_str());
      return target;
    }
    if (errno == EEXIST) continue;
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) continue;
    return std::rename(path.c_str(), target.c_str()) == 0 ? target : fs::path();
  }
  return {};
}

fs::path KeepCopyAside(const fs::path& path) {
  const long long seconds = UnixSeconds();
  for (int n = 0; n < kMaxSetAsideNames; ++n) {
    const fs::path target = SetAsideName(path, seconds, n);
    // A second name for the same bytes costs nothing; the next save replaces the
    // file's name with a new file and leaves these bytes alone.
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return target;
    if (errno == EEXIST) continue;
    int error = 0;
    if (CopyToNewFile(path, target, error)) return target;
    if (error == EEXIST) continue;
    return {};
  }
  return {};
}

WriteResult WriteOutputFile(const fs::path& path, std::string_view content) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
    return WriteFileAtomically(path, content);
  }
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return {false, "cannot open " + path.string() + ": " + std::strerror(errno)};
  if (!WriteAll(fd.get(), content)) return {false, "cannot write " + path.string() + ": " + std::strerror(errno)};
  if (fd.Close() != 0) return {false, "cannot write " + path.string() + ": " + std::strerror(errno)};
  return {true, {}};
}

WriteResult AppendLine(const fs::path& path, std::string_view line) {
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (!fd) return {false, "cannot open " + path.string() + ": " + std::strerror(errno)};
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return {false, "cannot read " + path.string() + ": " + std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return {false, path.string() + " is not a regular file"};
  std::string text;
  text.reserve(line.size() + 2);
  char last = '\n';
  if (info.st_size > 0 && ::pread(fd.get(), &last, 1, info.st_size - 1) != 1) {
    return {false, "cannot read " + path.string() + ": " + std::strerror(errno)};
  }
  if (last != '\n') text += '\n';  // the cut-off line stays as it is, apart
  text += line;
  text += '\n';
  // One write: a line is there whole or not at all.
  const ssize_t n = ::write(fd.get(), text.data(), text.size());
  if (n == static_cast<ssize_t>(text.size())) return {true, {}};
  const std::string cause = n < 0
                                ? std::strerror(errno)
                                : "only " + std::to_string(n) + " of " + std::to_string(text.size()) + " bytes written";
  if (n > 0 && ::ftruncate(fd.get(), info.st_size) != 0) {
    return {false, "cannot write " + path.string() + ": " + cause +
                       "; the partial line could not be removed: " + std::strerror(errno)};
  }
  return {false, "cannot write " + path.string() + ": " + cause};
}

DataFolderLock::Outcome DataFolderLock::Acquire(const fs::path& folder, std::string& error) {
  const fs::path path = folder / kFileName;
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) {
    error = "cannot open the lock " + path.string() + ": " + std::strerror(errno);
    return Outcome::NoLock;
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      error = "another game is already using the data folder " + folder.string();
      return Outcome::InUse;
    }
    error = "cannot lock the data folder " + folder.string() + ": " + std::strerror(errno);
    return Outcome::NoLock;
  }
  fd_ = std::move(fd);
  return Outcome::Held;
}

}  // namespace engine
