#include "app/analytics/BatchStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

namespace ledgerdash::analytics {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogFolder = "_batches";

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A new file's name lasts only once its folder is synced.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// "<instance>-<n>.jsonl" of this instance: n, else 0.
int RunOf(const std::string& file, const std::string& instance) {
  const std::string prefix = instance + "-";
  constexpr std::string_view suffix = ".jsonl";
  if (!file.starts_with(prefix) || !file.ends_with(suffix) || file.size() <= prefix.size() + suffix.size()) return 0;
  const char* first = file.data() + prefix.size();
  const char* last = file.data() + file.size() - suffix.size();
  int n = 0;
  const auto [end, ec] = std::from_chars(first, last, n);
  return (ec == std::errc() && end == last && n > 0) ? n : 0;
}

bool ValidInstance(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return name.front() != '.';
}

std::tm UtcParts(BatchStore::Clock::time_point time) {
  const std::time_t seconds = BatchStore::Clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return parts;
}

}  // namespace

std::string UtcDate(BatchStore::Clock::time_point time) {
  const std::tm t = UtcParts(time);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text;
}

std::string UtcTimestamp(BatchStore::Clock::time_point time) {
  const std::tm t = UtcParts(time);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec, static_cast<int>(millis < 0 ? millis + 1000 : millis));
  return text;
}

BatchStore::BatchStore(fs::path folder, std::string instance) : folder_(std::move(folder)), instance_(std::move(instance)) {
  if (!ValidInstance(instance_)) {
    error_ = "the instance name \"" + instance_ + "\" is not letters, digits, '_', '.' and '-'";
    return;
  }
  Open();
}

BatchStore::~BatchStore() {
  for (auto& [date, part] : parts_) {
    if (part.fd >= 0) ::close(part.fd);
  }
  if (logFd_ >= 0) ::close(logFd_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::size_t BatchStore::knownBatches() const {
  const std::lock_guard lock(mutex_);
  return ids_.size();
}

bool BatchStore::Knows(const std::string& id) const {
  const std::lock_guard lock(mutex_);
  return ids_.contains(id);
}

void BatchStore::Open() {
  std::error_code ec;
  fs::create_directories(folder_ / kLogFolder, ec);
  if (ec) {
    error_ = "cannot create " + (folder_ / kLogFolder).string() + ": " + ec.message();
    return;
  }
  if (!Lock()) return;
  // Every instance's recorded ids; this instance's part files' committed lengths.
  std::map<std::string, std::uint64_t> committed;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / kLogFolder, ec)) {
    if (entry.path().extension() != ".log") continue;
    const bool own = entry.path().stem() == instance_;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only whole lines count: a cut-off last line was never acknowledged.
    const std::size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    std::istringstream lines(text.substr(0, whole));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string id, relative;
      std::uint64_t length = 0;
      if (!(words >> id >> relative >> length) || !IsHexId(id)) continue;
      ids_.insert(id);
      if (own) committed[relative] = length;
    }
    if (own && whole < text.size() && ::truncate(entry.path().c_str(), static_cast<off_t>(whole)) != 0) {
      error_ = Errno("cannot repair " + entry.path().string());
      return;
    }
  }
  Repair(committed);
  if (!error_.empty()) return;
  const fs::path log = folder_ / kLogFolder / (instance_ + ".log");
  logFd_ = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  struct stat info {};
  if (logFd_ < 0 || ::fstat(logFd_, &info) != 0) {
    error_ = Errno("cannot open " + log.string());
    return;
  }
  logLength_ = static_cast<std::uint64_t>(info.st_size);
  SyncFolder(folder_ / kLogFolder);
}

// Two processes appending to one instance's files would cut each other's acknowledged
// batches at their next start: the instance's name is held by an exclusive lock.
bool BatchStore::Lock() {
  const fs::path lock = folder_ / kLogFolder / (instance_ + ".lock");
  lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd_ < 0) {
    error_ = Errno("cannot open " + lock.string());
    return false;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    error_ = errno == EWOULDBLOCK ? "the instance \"" + instance_ + "\" is already running on " + folder_.string() +
                                        " (give each collector its own --instance)"
                                  : Errno("cannot lock " + lock.string());
    return false;
  }
  return true;
}

void BatchStore::Repair(const std::map<std::string, std::uint64_t>& committed) {
  std::error_code ec;
  for (const fs::directory_entry& day : fs::directory_iterator(folder_, ec)) {
    if (!day.is_directory() || !day.path().filename().string().starts_with("date=")) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(day.path(), ec)) {
      const int run = RunOf(file.path().filename().string(), instance_);
      if (run == 0) continue;
      run_ = std::max(run_, run + 1);
      const std::string relative = day.path().filename().string() + "/" + file.path().filename().string();
      const auto found = committed.find(relative);
      const std::uint64_t keep = found == committed.end() ? 0 : found->second;
      if (file.file_size(ec) > keep && ::truncate(file.path().c_str(), static_cast<off_t>(keep)) != 0) {
        error_ = Errno("cannot repair " + file.path().string());
        return;
      }
    }
  }
}

BatchStore::PartFile* BatchStore::PartFor(const std::string& date, std::string& error) {
  if (const auto found = parts_.find(date); found != parts_.end()) return &found->second;
  const std::string day = "date=" + date;
  std::error_code ec;
  fs::create_directories(folder_ / day, ec);
  if (ec) {
    error = "cannot create " + (folder_ / day).string() + ": " + ec.message();
    return nullptr;
  }
  PartFile part;
  part.relative = day + "/" + instance_ + "-" + std::to_string(run_) + ".jsonl";
  const fs::path path = folder_ / part.relative;
  part.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (part.fd < 0) {
    error = Errno("cannot open " + path.string());
    return nullptr;
  }
  struct stat info {};
  part.length = ::fstat(part.fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  SyncFolder(folder_ / day);
  SyncFolder(folder_);
  return &parts_.emplace(date, std::move(part)).first->second;
}

AppendResult BatchStore::Append(const Batch& batch, Clock::time_point now) {
  AppendResult result;
  const std::lock_guard lock(mutex_);
  if (!error_.empty()) {
    result.error = error_;
    return result;
  }
  if (ids_.contains(batch.id)) {
    result.ok = true;
    result.duplicate = true;
    return result;
  }
  PartFile* part = PartFor(UtcDate(now), result.error);
  if (part == nullptr) return result;

  const std::string received = UtcTimestamp(now);
  std::string text;
  for (const Json& event : batch.events) {
    Json line = event;
    line["batch"] = batch.id;
    line["received"] = received;
    text += line.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
  }
  const std::uint64_t length = part->length + text.size();
  const std::string record = batch.id + " " + part->relative + " " + std::to_string(length) + "\n";
  // The lines first, then the record that commits them; each synced before the next.
  if (!WriteAll(part->fd, text) || ::fsync(part->fd) != 0) {
    result.error = Errno("cannot store batch " + batch.id + " in " + part->relative);
    if (::ftruncate(part->fd, static_cast<off_t>(part->length)) != 0) {
      error_ = Errno("cannot undo a failed write to " + part->relative);  // refused from now on: a restart repairs
    }
    return result;
  }
  if (!WriteAll(logFd_, record) || ::fsync(logFd_) != 0) {
    result.error = Errno("cannot record batch " + batch.id);
    // Undo the record (it may be half written) and the lines, so that the next batch
    // (a full disk may have room again) starts from what is recorded. If that fails
    // too, refuse from now on and let a restart cut the files by the record log.
    if (::ftruncate(logFd_, static_cast<off_t>(logLength_)) != 0 || ::fsync(logFd_) != 0 ||
        ::ftruncate(part->fd, static_cast<off_t>(part->length)) != 0) {
      error_ = Errno("cannot undo a failed record of batch " + batch.id);
    }
    return result;
  }
  logLength_ += record.size();
  part->length = length;
  ids_.insert(batch.id);
  result.ok = true;
  result.stored = batch.events.size();
  return result;
}

}  // namespace ledgerdash::analytics
