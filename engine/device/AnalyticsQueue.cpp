/*
 * Stores events as numbered lines in one file and the sending progress in a second, with one mutex
 * over both. Append gives a line the next number; NextBatch gathers the oldest lines above the
 * acknowledged number, records the batch's id and last number, and offers it again under that id
 * until Remove acknowledges it. Public methods that touch the files lock and then call LoadLocked,
 * and the methods ending in Locked expect the mutex to be held already. The event file is read
 * afresh for each batch, while the state file is read once.
 */
#include "engine/device/AnalyticsQueue.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "engine/device/Persistence.h"

namespace engine {

namespace {

// The queue's lines, each with its number; lines that are not events of the queue
// (cut off by a crash, written before lines were numbered) are left out.
struct QueuedLine {
  // Points into the text given to QueuedLines, so that buffer must outlive the line.
  std::string_view text;
  std::int64_t seq = 0;
};

std::vector<QueuedLine> QueuedLines(std::string_view text) {
  std::vector<QueuedLine> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end == std::string_view::npos) break;  // no line break: cut off
    // Parsing without exceptions turns bad JSON into a discarded value, which fails is_object and
    // is skipped.
    const Json json = Json::parse(line, nullptr, false);
    if (json.is_object() && json.contains("seq") && json["seq"].is_number_integer()) {
      lines.push_back({line, json["seq"].get<std::int64_t>()});
    }
  }
  return lines;
}

// The contains test comes first because indexing a const Json with an absent key is undefined.
std::int64_t IntegerOr(const Json& json, const char* key, std::int64_t fallback) {
  return json.contains(key) && json[key].is_number_integer() ? json[key].get<std::int64_t>() : fallback;
}

}  // namespace

std::string RandomHexId() {
  // One generator per thread, since both the game's thread and the sender's thread make ids and a
  // shared one would need a lock.
  static thread_local std::mt19937_64 generator{std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32)};
  constexpr char kDigits[] = "0123456789abcdef";
  std::string id(32, '0');
  // Two 64-bit draws give 16 digits each, lowest four bits first: a draw ending in 0x2f starts its
  // half with "f2".
  for (std::size_t i = 0; i < id.size(); i += 16) {
    std::uint64_t bits = generator();
    for (std::size_t j = 0; j < 16; ++j, bits >>= 4) id[i + j] = kDigits[bits & 15];
  }
  return id;
}

AnalyticsQueue::AnalyticsQueue(std::filesystem::path folder, std::size_t maxBytes)
    : file_(folder / kFileName), stateFile_(folder / kStateFileName), maxBytes_(maxBytes) {}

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
  if (const FileRead read = ReadExistingFile(file_); read.status == FileRead::Status::Text) {
    for (const QueuedLine& line : QueuedLines(read.text)) next_ = std::max(next_, line.seq + 1);
  }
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
  event["seq"] = next_;
  // The replace handler substitutes invalid UTF-8 in names or values, where the default would
  // throw.
  const WriteResult written = AppendLine(file_, event.dump(-1, ' ', false, Json::error_handler_t::replace));
  // A failed write does not use up the number; the next event takes it.
  if (!written.ok) return written;
  ++next_;
  std::error_code ec;
  // On failure file_size returns the largest value, which would look like an overfull file, hence
  // the test of ec after the comparison.
  if (maxBytes_ > 0 && std::filesystem::file_size(file_, ec) > maxBytes_ && !ec) DropOldestLocked();
  else PersistWrittenFile(file_);
  return written;
}

void AnalyticsQueue::DropOldestLocked() {
  const FileRead read = ReadExistingFile(file_);
  if (read.status != FileRead::Status::Text) return;
  // The newest whole lines that fit in half the cap.
  std::size_t from = read.text.size() > maxBytes_ / 2 ? read.text.size() - maxBytes_ / 2 : 0;
  if (from > 0) {
    // Searching from one byte earlier keeps a line that starts exactly at the cut. With a cap of
    // 1000 and 1200 bytes of text, from is 700: a line break at 699 leaves it at 700, while one at
    // 740 moves it to 741.
    const std::size_t lineStart = read.text.find('\n', from - 1);
    from = lineStart == std::string::npos ? read.text.size() : lineStart + 1;
  }
  if (const WriteResult kept = WriteFileAtomically(file_, std::string_view(read.text).substr(from)); !kept.ok) {
    WarnLocked("Analytics file " + file_.string() + ": the oldest events could not be dropped: " + kept.error);
    PersistWrittenFile(file_);
  }
}

std::optional<AnalyticsBatch> AnalyticsQueue::NextBatch(const AnalyticsIdentity& identity, std::size_t maxBodyBytes) {
  std::lock_guard lock(mutex_);
  LoadLocked();
  const FileRead read = ReadExistingFile(file_);
  if (read.status != FileRead::Status::Text) return std::nullopt;
  // A recorded batch is rebuilt from its saved last number alone, ignoring the size limits, so
  // that newer events never slip in under an id already sent.
  const bool resend = !sent_.batch.empty();
  AnalyticsBatch batch;
  batch.id = resend ? sent_.batch : RandomHexId();
  Json events = Json::array();
  std::size_t bytes = 64;
  for (const QueuedLine& line : QueuedLines(read.text)) {
    if (line.seq <= sent_.acked) continue;
    // The first event is taken whatever its size, otherwise one large event would block the queue
    // for good. Each line is charged its length plus 256: with a limit of 61440, lines of 300
    // bytes count 556 each and 110 of them fit.
    if (resend ? line.seq > sent_.last
               : (batch.events >= kMaxBatchEvents || (batch.events > 0 && bytes + line.text.size() + 256 > maxBodyBytes))) {
      break;
    }
    Json event = Json::parse(line.text);
    // Events logged before the start carry no identity and get that of the run now sending them.
    if (!event.contains("player")) {
      event["player"] = identity.player;
      event["session"] = identity.session;
      event["version"] = identity.version;
      event["platform"] = identity.platform;
    }
    bytes += line.text.size() + 256;
    events.push_back(std::move(event));
    batch.last = line.seq;
    ++batch.events;
  }
  if (batch.events == 0) {
    if (resend) {  // its events are gone (acknowledged, or dropped by the cap)
      sent_.batch.clear();
      SaveStateLocked();
    }
    return std::nullopt;
  }
  // Recorded before the caller can post it, so that a restart between post and answer repeats the
  // same id.
  if (!resend) {
    sent_.batch = batch.id;
    sent_.last = batch.last;
    SaveStateLocked();
  }
  batch.body = Json{{"batch", batch.id}, {"events", std::move(events)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  return batch;
}

void AnalyticsQueue::Remove(const AnalyticsBatch& batch) {
  std::lock_guard lock(mutex_);
  LoadLocked();
  // The maximum keeps an older batch from moving the acknowledged number backwards.
  sent_.acked = std::max(sent_.acked, batch.last);
  if (sent_.batch == batch.id) sent_.batch.clear();
  // The state first: should the queue's rewrite fail, its acknowledged lines are skipped.
  SaveStateLocked();
  const FileRead read = ReadExistingFile(file_);
  if (read.status != FileRead::Status::Text) return;
  std::string kept;
  // The rewrite also sheds cut-off and unnumbered lines, because QueuedLines does not return them.
  for (const QueuedLine& line : QueuedLines(read.text)) {
    if (line.seq > sent_.acked) kept.append(line.text).push_back('\n');
  }
  if (const WriteResult written = WriteFileAtomically(file_, kept); !written.ok) {
    WarnLocked("Analytics file " + file_.string() + ": sent events could not be removed: " + written.error);
  }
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

// Events of a batch in flight still count as waiting until Remove acknowledges them.
bool AnalyticsQueue::HasWaiting() {
  std::lock_guard lock(mutex_);
  LoadLocked();
  const FileRead read = ReadExistingFile(file_);
  if (read.status != FileRead::Status::Text) return false;
  const auto lines = QueuedLines(read.text);
  return std::any_of(lines.begin(), lines.end(), [this](const QueuedLine& line) { return line.seq > sent_.acked; });
}

}  // namespace engine
