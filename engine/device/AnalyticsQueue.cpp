#include "engine/device/AnalyticsQueue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>
#include <vector>

#include "engine/device/Persistence.h"

namespace engine {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
// A line longer than this is no event of the queue (one would never fit in a batch):
// it is skipped without being kept whole in memory.
constexpr std::size_t kMaxLineBytes = 1024 * 1024;

// A queue line's event and number; absent for lines that are not events of the
// queue (cut off by a crash, written before lines were numbered).
struct Numbered {
  Json event;
  std::int64_t seq = 0;
};

std::optional<Numbered> ReadNumbered(std::string_view line) {
  Json json = Json::parse(line, nullptr, false);
  const auto field = json.find(analytics::kSeqField);
  if (field == json.end() || !field->is_number_integer()) return std::nullopt;
  const std::int64_t seq = field->get<std::int64_t>();
  return Numbered{std::move(json), seq};
}

// The contains test comes first because indexing a const Json with an absent key is undefined.
std::int64_t IntegerOr(const Json& json, const char* key, std::int64_t fallback) {
  return json.contains(key) && json[key].is_number_integer() ? json[key].get<std::int64_t>() : fallback;
}

// The queue file opened for reading: its size at the open, read in chunks.
class QueueFile {
 public:
  explicit QueueFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat info {};
    opened_ = fd_ && ::fstat(fd_.get(), &info) == 0 && S_ISREG(info.st_mode);
    if (opened_) size_ = static_cast<std::uint64_t>(info.st_size);
  }
  // False when the file is missing, not a file, or cannot be opened.
  [[nodiscard]] bool opened() const { return opened_; }
  [[nodiscard]] std::uint64_t size() const { return size_; }

  // Bytes [from, from + count) (fewer at the end); absent on a read error.
  std::optional<std::string> Read(std::uint64_t from, std::size_t count) const {
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pread(fd_.get(), bytes.data() + done, count - done, static_cast<off_t>(from + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }

  // Calls `visit(line, end)` for each whole line from `from` on (`end`: the offset after
  // its line break) until it returns true; a last line without a break is left out.
  template <typename Visit>
  void ForwardLines(std::uint64_t from, Visit visit) const {
    std::string pending;
    bool skipping = false;  // inside an overlong line
    for (std::uint64_t at = from; at < size_;) {
      const std::optional<std::string> chunk =
          Read(at, static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, size_ - at)));
      if (!chunk || chunk->empty()) return;
      std::string_view rest = *chunk;
      const std::uint64_t chunkStart = at;
      at += chunk->size();
      for (std::size_t lineEnd; (lineEnd = rest.find('\n')) != std::string_view::npos;) {
        const std::uint64_t end = chunkStart + (chunk->size() - rest.size()) + lineEnd + 1;
        if (!skipping) {
          pending.append(rest.substr(0, lineEnd));
          if (visit(std::string_view(pending), end)) return;
        }
        pending.clear();
        skipping = false;
        rest.remove_prefix(lineEnd + 1);
      }
      if (!skipping) pending.append(rest);
      if (pending.size() > kMaxLineBytes) {
        pending.clear();
        skipping = true;
      }
    }
  }

  // Calls `visit(line)` for each line from the last backwards until it returns true. A
  // last line without a break (cut off) comes first, marked `whole` false.
  template <typename Visit>
  void BackwardLines(Visit visit) const {
    std::string tail;  // bytes [at, ...) not yet split into lines
    std::uint64_t at = size_;
    bool cutOff = true;  // what follows the last line break found
    while (true) {
      for (std::size_t lineStart; (lineStart = tail.rfind('\n')) != std::string::npos || at == 0;) {
        const std::size_t first = lineStart == std::string::npos ? 0 : lineStart + 1;
        if (first < tail.size() || !cutOff) {
          if (visit(std::string_view(tail).substr(first), !cutOff)) return;
        }
        cutOff = false;
        if (lineStart == std::string::npos) return;  // the file's first line
        tail.resize(lineStart);
      }
      if (tail.size() > kMaxLineBytes) tail.clear();  // no event: the rest of it is skipped unread
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, at));
      at -= count;
      const std::optional<std::string> chunk = Read(at, count);
      if (!chunk || chunk->size() != count) return;
      tail.insert(0, *chunk);
    }
  }

 private:
  FileDescriptor fd_;
  bool opened_ = false;
  std::uint64_t size_ = 0;
};

// The newest numbered line; with `cutOffToo`, also a last line without its break (for
// numbering: a cut-off line that reads as an event becomes whole once the next line is
// appended, so its number is taken).
std::optional<Numbered> NewestNumbered(const QueueFile& file, bool cutOffToo) {
  std::optional<Numbered> newest;
  file.BackwardLines([&](std::string_view line, bool whole) {
    if (!whole && !cutOffToo) return false;
    newest = ReadNumbered(line);
    return newest.has_value();
  });
  return newest;
}

// The first whole numbered line from `from` on.
std::optional<Numbered> FirstNumbered(const QueueFile& file, std::uint64_t from) {
  std::optional<Numbered> first;
  file.ForwardLines(from, [&](std::string_view line, std::uint64_t /*end*/) {
    first = ReadNumbered(line);
    return first.has_value();
  });
  return first;
}

}  // namespace

void AnalyticsIdentity::AddTo(Json& event) const {
  event[analytics::kPlayerField] = player;
  event[analytics::kSessionField] = session;
  event[analytics::kVersionField] = version;
  event[analytics::kPlatformField] = platform;
}

std::string RandomHexId() {
  static thread_local std::mt19937_64 generator{std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32)};
  static_assert(analytics::kHexIdDigits % 16 == 0, "filled 16 digits at a time");
  constexpr char kDigits[] = "0123456789abcdef";
  std::string id(analytics::kHexIdDigits, '0');
  for (std::size_t i = 0; i < id.size(); i += 16) {
    std::uint64_t bits = generator();
    for (std::size_t j = 0; j < 16; ++j, bits >>= 4) id[i + j] = kDigits[bits & 15];
  }
  return id;
}

AnalyticsQueue::AnalyticsQueue(std::filesystem::path folder, std::size_t maxBytes)
    : file_(folder / kFileName),
      stateFile_(folder / kStateFileName),
      maxBytes_(maxBytes > 0 ? maxBytes : kDefaultMaxBytes) {}

void AnalyticsQueue::LoadLocked() {
  if (loaded_) return;
  loaded_ = true;
  if (const FileRead read = ReadExistingFile(stateFile_); read.status == FileRead::Status::Text) {
    const Json json = Json::parse(read.text, nullptr, false);
    if (json.is_object()) {
      sent_.acked = IntegerOr(json, "acked", -1);
      sent_.last = IntegerOr(json, "last", -1);
      if (json.contains("batch") && json["batch"].is_string()) sent_.batch = json["batch"].get<std::string>();
    } else {
      WarnLocked("Analytics: " + stateFile_.string() + " is unreadable; the queue is sent again in new batches");
    }
  }
  next_ = std::max(sent_.acked, sent_.last) + 1;
  // Lines are numbered in the order they are written: the newest has the highest number.
  const QueueFile file(file_);
  const std::optional<Numbered> newest = NewestNumbered(file, true);
  if (newest) next_ = std::max(next_, newest->seq + 1);
  // A file that grew past the cap before it had one (or before a lower cap).
  if (file.size() > maxBytes_) DropOldestLocked(newest ? newest->event : Json::object());
}

bool AnalyticsQueue::SaveStateLocked() {
  Json json = {{"acked", sent_.acked}};
  // An empty batch id means nothing is in flight; the last number is then left out and loads as
  // -1.
  if (!sent_.batch.empty()) {
    json["batch"] = sent_.batch;
    json["last"] = sent_.last;
  }
  const WriteResult written = WriteFileAtomically(stateFile_, json.dump() + "\n");
  if (!written.ok) WarnLocked("Analytics: cannot save " + stateFile_.string() + ": " + written.error);
  return written.ok;
}

WriteResult AnalyticsQueue::Append(Json event) {
  std::lock_guard lock(mutex_);
  LoadLocked();
  event[analytics::kSeqField] = next_;
  const WriteResult written = AppendLine(file_, event.dump(-1, ' ', false, Json::error_handler_t::replace));
  if (!written.ok) return written;
  ++next_;
  std::error_code ec;
  if (std::filesystem::file_size(file_, ec) > maxBytes_ && !ec) DropOldestLocked(event);
  else PersistWrittenFile(file_);
  return written;
}

void AnalyticsQueue::DropOldestLocked(const Json& newest) {
  const QueueFile file(file_);
  const std::uint64_t size = file.size();
  if (size <= maxBytes_ / 2) return;
  // The newest whole lines that fit in half the cap.
  std::uint64_t from = size - maxBytes_ / 2;
  const std::optional<std::string> tail = file.Read(from - 1, static_cast<std::size_t>(size - from + 1));
  if (!tail) {
    WarnLocked("Analytics file " + file_.string() + ": the oldest events could not be dropped: cannot read it");
    return;
  }
  const std::size_t lineStart = tail->find('\n');
  const std::string_view kept =
      lineStart == std::string::npos ? std::string_view() : std::string_view(*tail).substr(lineStart + 1);
  from = size - kept.size();
  // Numbers are consecutive: the dropped events are those from the oldest unsent one
  // up to the first kept one (or all of them, when no numbered line is kept).
  const std::optional<Numbered> oldest = FirstNumbered(file, 0);
  const std::optional<Numbered> firstKept = FirstNumbered(file, from);
  const std::int64_t firstDropped = oldest ? std::max(oldest->seq, sent_.acked + 1) : next_;
  const std::int64_t dropped = std::max<std::int64_t>(0, (firstKept ? firstKept->seq : next_) - firstDropped);

  if (const WriteResult written = WriteFileAtomically(file_, kept); !written.ok) {
    WarnLocked("Analytics file " + file_.string() + ": the oldest events could not be dropped: " + written.error);
    PersistWrittenFile(file_);
    return;
  }
  if (dropped == 0) return;
  using namespace analytics;
  const auto time = newest.find(kTimeField);
  Json event = {{kTimeField, time != newest.end() && time->is_number() ? *time : Json(0.0)},
                {kEventField, kDroppedEvent},
                {kParamsField, {{kCountParam, std::to_string(dropped)}}}};
  for (const std::string_view field : kIdentityFields) {
    if (const auto value = newest.find(field); value != newest.end()) event[field] = *value;
  }
  event[kSeqField] = next_;
  if (const WriteResult written = AppendLine(file_, event.dump(-1, ' ', false, Json::error_handler_t::replace));
      written.ok) {
    ++next_;
  } else {
    WarnLocked("Analytics file " + file_.string() + ": " + std::to_string(dropped) +
               " dropped events could not be counted: " + written.error);
  }
  PersistWrittenFile(file_);
}

std::optional<AnalyticsBatch> AnalyticsQueue::NextBatch(const AnalyticsIdentity& identity, std::size_t maxBodyBytes) {
  std::lock_guard lock(mutex_);
  LoadLocked();
  const QueueFile file(file_);
  if (!file.opened()) return std::nullopt;
  const bool resend = !sent_.batch.empty();
  AnalyticsBatch batch;
  batch.id = resend ? sent_.batch : RandomHexId();
  Json events = Json::array();
  std::size_t bytes = 64;
  // The oldest lines only: reading stops once the batch is full.
  file.ForwardLines(0, [&](std::string_view text, std::uint64_t /*end*/) {
    const bool full =
        batch.events >= analytics::kMaxBatchEvents || (batch.events > 0 && bytes + text.size() + 256 > maxBodyBytes);
    if (!resend && full) return true;
    std::optional<Numbered> line = ReadNumbered(text);
    if (!line || line->seq <= sent_.acked) return false;
    if (resend && line->seq > sent_.last) return true;
    Json& event = line->event;
    if (!event.contains(analytics::kPlayerField)) identity.AddTo(event);
    bytes += text.size() + 256;
    events.push_back(std::move(event));
    batch.last = line->seq;
    ++batch.events;
    return false;
  });
  if (batch.events == 0) {
    if (resend) {  // its events are gone (acknowledged, or dropped by the cap)
      sent_.batch.clear();
      SaveStateLocked();
    }
    return std::nullopt;
  }
  if (!resend) {
    sent_.batch = batch.id;
    sent_.last = batch.last;
    SaveStateLocked();
  }
  batch.body = Json{{analytics::kBatchField, batch.id}, {analytics::kEventsField, std::move(events)}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
  return batch;
}

void AnalyticsQueue::Remove(const AnalyticsBatch& batch) {
  std::lock_guard lock(mutex_);
  LoadLocked();
  sent_.acked = std::max(sent_.acked, batch.last);
  if (sent_.batch == batch.id) sent_.batch.clear();
  // The state first: should the queue's rewrite fail, its acknowledged lines are skipped.
  SaveStateLocked();
  const QueueFile file(file_);
  if (file.size() == 0) return;
  // Lines are in number order: the first one not acknowledged and all after it stay.
  std::uint64_t keepFrom = file.size();
  file.ForwardLines(0, [&](std::string_view text, std::uint64_t end) {
    const std::optional<Numbered> line = ReadNumbered(text);
    if (line && line->seq > sent_.acked) {
      keepFrom = end - text.size() - 1;
      return true;
    }
    return false;
  });
  if (keepFrom == 0) return;
  const std::optional<std::string> kept = file.Read(keepFrom, static_cast<std::size_t>(file.size() - keepFrom));
  const WriteResult written = kept ? WriteFileAtomically(file_, *kept) : WriteResult{false, "cannot read it"};
  if (!written.ok)
    WarnLocked("Analytics file " + file_.string() + ": sent events could not be removed: " + written.error);
}

void AnalyticsQueue::Warn(std::string message) {
  std::lock_guard lock(mutex_);
  WarnLocked(std::move(message));
}

void AnalyticsQueue::WarnLocked(std::string message) {
  // Bounds the memory used when nobody collects the warnings: past 100, new ones are discarded
  // until TakeWarnings empties the list.
  if (warnings_.size() < 100) warnings_.push_back(std::move(message));
}

std::vector<std::string> AnalyticsQueue::TakeWarnings() {
  std::lock_guard lock(mutex_);
  return std::exchange(warnings_, {});
}

bool AnalyticsQueue::HasWaiting() {
  std::lock_guard lock(mutex_);
  LoadLocked();
  const std::optional<Numbered> newest = NewestNumbered(QueueFile(file_), false);
  return newest && newest->seq > sent_.acked;
}

}  // namespace engine
