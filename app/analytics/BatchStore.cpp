#include "app/analytics/BatchStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace ledgerdash::analytics {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogFolder = "_batches";
constexpr std::chrono::milliseconds kLongestGather{5};

// Reads errno when called, so it must come before any other system call that could overwrite the
// failure's code.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// write may take fewer bytes than asked: of 100 bytes it may take 60, and the loop goes on with
// the other 40. On false, part of the text may already be in the file, so the caller has to undo
// it.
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
  // The size test keeps prefix and suffix from overlapping and demands something between them: for
  // instance "a", "a-.jsonl" has 8 characters, 2 + 6, and gives 0.
  if (!file.starts_with(prefix) || !file.ends_with(suffix) || file.size() <= prefix.size() + suffix.size()) return 0;
  const char* first = file.data() + prefix.size();
  const char* last = file.data() + file.size() - suffix.size();
  int n = 0;
  const auto [end, ec] = std::from_chars(first, last, n);
  // The number must fill the whole gap, which keeps apart instances whose names begin alike. For
  // instance "a", "a-12.jsonl" gives 12, but "a-b-3.jsonl" stops at "b" and "a--3.jsonl" reads as
  // -3, so both give 0.
  return (ec == std::errc() && end == last && n > 0) ? n : 0;
}

bool ValidInstance(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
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
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(millis < 0 ? millis + 1000 : millis));
  return text;
}

BatchStore::BatchStore(fs::path folder, std::string instance)
    : folder_(std::move(folder)), instance_(std::move(instance)) {
  if (!ValidInstance(instance_)) {
    error_ = "the instance name \"" + instance_ + "\" is not letters, digits, '_', '.' and '-'";
    return;
  }
  Open();
  if (error_.empty()) committer_ = std::thread([this] { CommitLoop(); });
}

BatchStore::~BatchStore() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  if (committer_.joinable()) committer_.join();
  for (auto& [date, part] : parts_) {
    if (part.fd >= 0) ::close(part.fd);
  }
  if (logFd_ >= 0) ::close(logFd_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::string BatchStore::error() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

std::size_t BatchStore::knownBatches() const {
  const std::lock_guard lock(mutex_);
  return ids_.size();
}

std::size_t BatchStore::pendingBatches() const {
  const std::lock_guard lock(mutex_);
  return pending_.size();
}

std::size_t BatchStore::commits() const {
  const std::lock_guard lock(mutex_);
  return commits_;
}

void BatchStore::SetSink(GroupSink* sink) {
  const std::lock_guard lock(mutex_);
  sink_ = sink;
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
      // Ends one above the highest run found: after files 1 and 3 this run writes number 4, so it
      // doesn't append to an earlier run's file.
      run_ = std::max(run_, run + 1);
      // Must be spelled exactly as PartFor spells PartFile::relative, since the records hold that
      // text.
      const std::string relative = day.path().filename().string() + "/" + file.path().filename().string();
      const auto found = committed.find(relative);
      const std::uint64_t keep = found == committed.end() ? 0 : found->second;
      // With 500 bytes recorded and 620 in the file, the last 120 are cut. A shorter file is left
      // alone, as truncate would pad it with zeros.
      if (file.file_size(ec) > keep && ::truncate(file.path().c_str(), static_cast<off_t>(keep)) != 0) {
        error_ = Errno("cannot repair " + file.path().string());
        return;
      }
    }
  }
}

// Opens a day's part file at its first batch and keeps it open until destruction. The pointer
// stays valid as other dates are added, because std::map doesn't move its elements. On failure
// nothing is kept, so the next batch tries again. The caller holds mutex_.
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
  // The lines are made here, on the caller's thread: the committing one only writes.
  Ticket ticket;
  ticket.id = batch.id;
  ticket.date = UtcDate(now);
  ticket.events = batch.events.size();
  const std::string received = UtcTimestamp(now);
  const std::string added = ",\"batch\":\"" + batch.id + "\",\"received\":\"" + received + "\"}\n";
  for (const Json& event : batch.events) {
    if (event.size() > 0 && !event.contains("batch") && !event.contains("received")) {
      // The two fields go last, as adding them to a copy would put them: written on.
      std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace);
      line.pop_back();  // the closing brace
      ticket.lines += line;
      ticket.lines += added;
      continue;
    }
    Json line = event;
    line["batch"] = batch.id;
    line["received"] = received;
    ticket.lines += line.dump(-1, ' ', false, Json::error_handler_t::replace);
    ticket.lines += '\n';
  }

  {
    std::unique_lock lock(mutex_);
    // A batch sent again while its first copy waits for its commit gets that copy's
    // outcome: stored, or sent on when that copy failed.
    ++resentWaiting_;
    committed_.wait(lock, [&] { return !error_.empty() || ids_.contains(batch.id) || !pending_.contains(batch.id); });
    --resentWaiting_;
    if (!error_.empty()) {
      ticket.result.error = error_;
      return ticket.result;
    }
    if (ids_.contains(batch.id)) {
      ticket.result.ok = true;
      ticket.result.duplicate = true;
      return ticket.result;
    }
    pending_.insert(batch.id);
    queue_.push_back(&ticket);
  }
  queued_.notify_one();
  std::unique_lock answered(ticket.mutex);
  ticket.answered.wait(answered, [&] { return ticket.done; });
  return ticket.result;
}

void BatchStore::CommitLoop() {
  std::size_t lastGroup = 0;
  std::chrono::steady_clock::duration lastCommit{};
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with nothing left to commit
    // Senders answered together send again together: while fewer than the last group
    // have come, the rest are waited for a little (half a commit, and never more than
    // kLongestGather after a stalled one), so that they share this sync instead of each
    // trailing one behind.
    if (queue_.size() < lastGroup) {
      const auto gather = std::min<std::chrono::steady_clock::duration>(lastCommit / 2, kLongestGather);
      queued_.wait_for(lock, gather, [&] { return stopping_ || queue_.size() >= lastGroup; });
    }
    // Everything that arrived while the last group was being synced.
    const std::vector<Ticket*> group = std::exchange(queue_, {});
    lock.unlock();
    const auto began = std::chrono::steady_clock::now();
    std::string fault = CommitGroup(group);
    lastCommit = std::chrono::steady_clock::now() - began;
    lastGroup = group.size();
    lock.lock();
    if (!fault.empty() && error_.empty()) error_ = std::move(fault);
    for (Ticket* ticket : group) {
      if (ticket->result.ok) ids_.insert(std::string(ticket->id));
      pending_.erase(std::string(ticket->id));
    }
    ++commits_;
    if (resentWaiting_ > 0) committed_.notify_all();
    lock.unlock();
    // A ticket lives until its caller sees it done, which needs its mutex: this is the
    // last touch of each.
    for (Ticket* ticket : group) {
      const std::lock_guard answered(ticket->mutex);
      ticket->done = true;
      ticket->answered.notify_one();
    }
    lock.lock();
  }
}

std::string BatchStore::CommitGroup(const std::vector<Ticket*>& group) {
  // Each part file's lines of the group, and its length before them.
  struct Write {
    PartFile* part;
    std::uint64_t before;
    std::string text;
  };
  std::vector<Write> writes;
  std::vector<Ticket*> taken;
  std::vector<GroupSink::Entry> entries;
  std::string records;
  for (Ticket* ticket : group) {
    PartFile* part = PartFor(ticket->date, ticket->result.error);
    if (part == nullptr) continue;  // answered with the error; the rest go on
    auto write = std::find_if(writes.begin(), writes.end(), [&](const Write& w) { return w.part == part; });
    if (write == writes.end()) write = writes.insert(writes.end(), Write{part, part->length, {}});
    write->text += ticket->lines;
    // The record commits the part file up to the end of this batch's lines.
    records += std::string(ticket->id) + " " + part->relative + " " +
               std::to_string(write->before + write->text.size()) + "\n";
    taken.push_back(ticket);
    entries.push_back({ticket->id, ticket->date, ticket->lines, ticket->events});
  }
  if (taken.empty()) return {};
  // Every batch of the group is answered with the fault: "<what> <id><where>: <why>".
  const auto fail = [&](const std::string& what, const std::string& where, const std::string& why) {
    for (Ticket* ticket : taken) ticket->result.error = what + " " + std::string(ticket->id) + where + ": " + why;
  };
  // Takes the group's lines back; false when even that fails.
  const auto takeBack = [&] {
    bool undone = true;
    for (const Write& write : writes)
      undone = ::ftruncate(write.part->fd, static_cast<off_t>(write.before)) == 0 && undone;
    return undone;
  };

  // The lines first, then the records that commit them; each synced before the next.
  for (const Write& write : writes) {
    if (!WriteAll(write.part->fd, write.text) || ::fdatasync(write.part->fd) != 0) {
      fail("cannot store batch", " in " + write.part->relative, std::strerror(errno));
      return takeBack() ? std::string() : Errno("cannot undo a failed write to " + write.part->relative);
    }
  }
  GroupSink* sink = nullptr;
  {
    const std::lock_guard lock(mutex_);
    sink = sink_;
  }
  if (sink != nullptr) {
    if (std::string refused = sink->Take(entries); !refused.empty()) {
      fail("the other store refused batch", "", refused);
      return takeBack() ? std::string() : Errno("cannot undo a write the other store refused");
    }
  }
  if (!WriteAll(logFd_, records) || ::fdatasync(logFd_) != 0) {
    fail("cannot record batch", "", std::strerror(errno));
    // Undo the records (they may be half written) and the lines, so that the next group
    // (a full disk may have room again) starts from what is recorded. If that fails
    // too, refuse from now on and let a restart cut the files by the record log.
    if (::ftruncate(logFd_, static_cast<off_t>(logLength_)) != 0 || ::fdatasync(logFd_) != 0 || !takeBack()) {
      return Errno("cannot undo a failed record of " + std::to_string(taken.size()) + " batches");
    }
    return {};
  }
  logLength_ += records.size();
  for (const Write& write : writes) write.part->length = write.before + write.text.size();
  for (Ticket* ticket : taken) {
    ticket->result.ok = true;
    ticket->result.stored = ticket->events;
  }
  return {};
}

}  // namespace ledgerdash::analytics
