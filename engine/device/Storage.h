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

// Whether `folder` is a folder that can be reached. Never throws: a folder that is
// missing, replaced by a file or behind a parent that cannot be read gives false
// with `cause` saying which.
bool IsReachableFolder(const std::filesystem::path& folder, std::string& cause);

// A save into the data folder that failed: the file and the cause. The current
// engine context keeps the first one of its run, for the front-end to report.
struct FailedSave {
  std::filesystem::path file;
  std::string cause;
};
void ReportFailedSave(const std::filesystem::path& file, const std::string& cause);
// The first failed save of the current context's run; absent when none failed.
const FailedSave* FirstFailedSave();

// An open file descriptor, closed when it goes; false when the open failed.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  [[nodiscard]] int get() const { return fd_; }
  // Closes now; the result of close(2).
  int Close();
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Everything left to read from an open descriptor; absent on a read error (errno
// tells which).
std::optional<std::string> ReadWholeFile(int fd);

// The text of a file; absent when there is none or it cannot be read.
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

// A read that tells a missing file from one that is there but unusable.
struct FileRead {
  enum class Status {
    Text,        // `text` holds the whole file
    Missing,     // nothing at the path (or a link to nothing)
    NotAFile,    // a folder, a pipe, a device...
    Unreadable,  // there, but opening or reading failed: `error`
  };
  Status status = Status::Missing;
  std::string text;
  std::string error;
};
// Follows links. Never blocks on a pipe in place of the file.
FileRead ReadExistingFile(const std::filesystem::path& path);

struct WriteResult {
  bool ok = false;
  std::string error;
};
// Writes to a temporary file of a name of its own beside the file, flushes it to
// the disk, then replaces the file with it in one step. A link at `path` is kept:
// the file it leads to is the one replaced, so reads and writes meet the same file.
// On failure the old file is left as it was. The temporary's name carries the
// writer's process id ("<name>.tmp-<pid>-<random>"); after a write succeeds the
// temporaries that interrupted writes left behind are cleared, except those of a
// process that is still alive.
WriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// Writes a file the user named (a trace, a recording): a device or a pipe at the
// path (standard output, /dev/full) is written in place; anything else is written
// as WriteFileAtomically writes it. A failed or short write is an error.
WriteResult WriteOutputFile(const std::filesystem::path& path, std::string_view content);

// Appends one line to a file (created when missing) with a single write. When the
// file does not end with a line break (a line cut off by a crash or a full disk),
// the new line starts on a line of its own. A failed or short write is undone: the
// file keeps its old length.
WriteResult AppendLine(const std::filesystem::path& path, std::string_view line);

// One process at a time on a data folder: an exclusive lock on "<folder>/.lock",
// held until the object goes (or the process ends, however it ends).
class DataFolderLock {
 public:
  static constexpr std::string_view kFileName = ".lock";
  enum class Outcome {
    Held,    // this process has the folder
    InUse,   // another process holds it; `error` says so
    NoLock,  // the file system offers no lock; `error` says why, the game goes on
  };
  Outcome Acquire(const std::filesystem::path& folder, std::string& error);
  [[nodiscard]] bool held() const { return static_cast<bool>(fd_); }

 private:
  FileDescriptor fd_;
};

// Renames an unreadable file (or whatever stands at its name) to
// "<name>.corrupt-<unix time>", with "-<n>" appended when that is taken; a name
// that exists is never replaced. Returns the new path, empty on failure.
std::filesystem::path MoveAside(const std::filesystem::path& path);

// Keeps the present bytes of a file under a set-aside name (as MoveAside names it)
// while the file stays where it is: a second link to the same bytes, else a copy.
// Returns the new path, empty on failure.
std::filesystem::path KeepCopyAside(const std::filesystem::path& path);

}  // namespace engine
