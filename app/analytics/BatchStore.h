#pragma once
// The collector's store: batches appended as JSON lines to day-partitioned part files
//   DIR/date=YYYY-MM-DD/<instance>-<n>.jsonl
// (the UTC date a batch was received), each event with "batch" and "received" added.
// A batch is durable (written and synced) before Append returns, and stored once: its
// id is recorded in DIR/_batches/<instance>.log after its lines, with the part file's
// length, so that a batch sent again, even after a restart, stores nothing.
//
// A crash can leave lines of a batch whose id was never recorded (and never
// acknowledged). Opening the store cuts this instance's part files back to their last
// recorded length, so that the sender's retry stores that batch exactly once.
//
// Several collectors may share DIR with different instance names: each writes only its
// own files, and holds a lock on DIR/_batches/<instance>.lock while it is open, so a
// second store of the same name on DIR is refused. The ids of every instance are read at start, but a batch that two live
// instances receive at once is stored by both; readers of the store drop repeated
// (player, seq) pairs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>

#include "app/analytics/EventFormat.h"

namespace ledgerdash::analytics {

struct AppendResult {
  bool ok = false;
  bool duplicate = false;
  std::size_t stored = 0;
  std::string error;  // when not ok: the store could not write
};

class BatchStore {
 public:
  using Clock = std::chrono::system_clock;

  // Opens (creating) the store; on a fault `error()` says why and Append refuses.
  BatchStore(std::filesystem::path folder, std::string instance);
  ~BatchStore();
  BatchStore(const BatchStore&) = delete;
  BatchStore& operator=(const BatchStore&) = delete;

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] std::size_t knownBatches() const;
  // Whether a batch of this id was stored (by any instance that wrote before this one
  // opened, or by this one).
  [[nodiscard]] bool Knows(const std::string& id) const;

  // Thread-safe. `now` is the receipt time (tests pass their own).
  AppendResult Append(const Batch& batch, Clock::time_point now = Clock::now());

 private:
  struct PartFile {
    int fd = -1;
    std::string relative;  // "date=YYYY-MM-DD/<instance>-<n>.jsonl"
    std::uint64_t length = 0;
  };

  void Open();
  bool Lock();
  void Repair(const std::map<std::string, std::uint64_t>& committed);
  PartFile* PartFor(const std::string& date, std::string& error);

  std::filesystem::path folder_;
  std::string instance_;
  std::string error_;
  int run_ = 1;  // the <n> of this run's part files
  int lockFd_ = -1;
  int logFd_ = -1;
  std::uint64_t logLength_ = 0;
  mutable std::mutex mutex_;
  std::unordered_set<std::string> ids_;
  std::map<std::string, PartFile> parts_;  // by date
};

// "2026-12-24" and "2026-12-24T22:33:27.123Z" for a UTC time.
std::string UtcDate(BatchStore::Clock::time_point time);
std::string UtcTimestamp(BatchStore::Clock::time_point time);

}  // namespace ledgerdash::analytics
