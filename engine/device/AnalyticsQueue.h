#pragma once
// The analytics queue: "analytics.jsonl" holds the events not yet acknowledged by a
// collector, one JSON line each, every line numbered ("seq", from 0, never reused on
// this device). "analytics-sent.json" beside it keeps how far the collector has
// acknowledged and the batch in flight (its id and last number), so a batch resent
// after a restart keeps its id and the collector stores it once.
//
// The file never has to be read whole: the next number comes from the state file and
// the file's last numbered line, and batches are read from its start, line by line.
// The file is capped: once it grows past the cap, the oldest events are dropped so
// that the newest half remains, and one "Events_dropped" event (param "Count", how
// many) is queued after them.
//
// The game's thread appends; the sender's thread takes batches and removes what was
// acknowledged. One lock guards the files; it is never held across a network call.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/device/AnalyticsFormat.h"
#include "engine/device/Storage.h"

namespace engine {

// 32 random lowercase hex digits.
std::string RandomHexId();

// What every sent event carries besides its own fields.
struct AnalyticsIdentity {
  std::string player;    // random, made once per device
  std::string session;   // random per run
  std::string version;   // the build's version
  std::string platform;  // "desktop" or "web"

  // Sets the identity's fields of an event.
  void AddTo(Json& event) const;
};

struct AnalyticsBatch {
  std::string id;
  std::string body;        // {"batch": id, "events": [...]}
  std::int64_t last = -1;  // the highest "seq" in it
  std::size_t events = 0;
};

class AnalyticsQueue {
 public:
  static constexpr std::string_view kFileName = "analytics.jsonl";
  static constexpr std::string_view kStateFileName = "analytics-sent.json";
  static constexpr std::size_t kDefaultMaxBytes = 4 * 1024 * 1024;

  // `maxBytes` caps the queue file (0 takes the default).
  explicit AnalyticsQueue(std::filesystem::path folder, std::size_t maxBytes = kDefaultMaxBytes);

  // Numbers the event and appends it as one whole line.
  WriteResult Append(Json event);
  // The batch in flight, or a new one of the oldest events (at most `maxBodyBytes`
  // of body and analytics::kMaxBatchEvents events); none when nothing waits. Events without
  // the identity fields (logged before the service started) take `identity`'s.
  std::optional<AnalyticsBatch> NextBatch(const AnalyticsIdentity& identity, std::size_t maxBodyBytes);
  // The collector has the batch (or refused it for good): its events leave the queue.
  void Remove(const AnalyticsBatch& batch);
  // Whether any event waits to be sent.
  [[nodiscard]] bool HasWaiting();

  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

  // Warnings wait here to be logged by the game's thread (the log is not the
  // sender thread's to write).
  void Warn(std::string message);
  [[nodiscard]] std::vector<std::string> TakeWarnings();

 private:
  struct Sent {
    std::int64_t acked = -1;
    std::string batch;
    std::int64_t last = -1;
  };
  void LoadLocked();
  bool SaveStateLocked();
  // Drops the oldest events so that the newest half of the cap remains and queues
  // the count; `newest` lends its time and identity to that event.
  void DropOldestLocked(const Json& newest);
  void WarnLocked(std::string message);

  std::mutex mutex_;
  std::filesystem::path file_;
  std::filesystem::path stateFile_;
  std::size_t maxBytes_ = 0;
  bool loaded_ = false;
  Sent sent_;
  std::int64_t next_ = 0;
  std::vector<std::string> warnings_;
};

}  // namespace engine
