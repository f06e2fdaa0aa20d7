#pragma once
// The collector's store: batches appended as JSON lines to day-partitioned part files
//   DIR/date=YYYY-MM-DD/<instance>-<n>.jsonl
// (the UTC date a batch was received), each event with "batch" and "received" added.
// A batch is durable (written and synced) before Append returns, and stored once: its
// id is recorded in DIR/_batches/<instance>.log after its lines, with the part file's
// length, so that a batch sent again, even after a restart, stores nothing.
//
// Group commit: one thread of the store's own writes to disk. Batches that arrive
// while it syncs wait, and are then written together, synced together (the part files,
// then the records) and answered together: many batches per sync, none answered before
// its own lines and record are on disk.
//
// A crash can leave lines of a batch whose id was never recorded (and never
// acknowledged). Opening the store cuts this instance's part files back to their last
// recorded length, so that the sender's retry stores that batch exactly once.
//
// Several collectors may share DIR with different instance names: each writes only its
// own files, and holds a lock on DIR/_batches/<instance>.lock while it is open, so a
// second store of the same name on DIR is refused. The ids of every instance are read
// at start, but a batch that two live instances receive at once is stored by both;
// readers of the store drop repeated (player, seq) pairs.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/analytics/EventFormat.h"

namespace ledgerdash::analytics {

struct AppendResult {
  bool ok = false;
  bool duplicate = false;
  std::size_t stored = 0;
  std::string error;  // when not ok: the store could not write
};

// Another store that takes every group the file store commits (a column store). It is
// handed each group after the group's lines are synced and before any of its batches
// is recorded or answered; the group is acknowledged only once it has taken it.
class GroupSink {
 public:
  // One batch of the group as the file store writes it: `lines` holds its events, one
  // JSON object a line, each with "batch" and "received".
  struct Entry {
    std::string_view id;
    std::string_view date;  // "2026-12-24", the UTC day it was received
    std::string_view lines;
    std::size_t events = 0;
  };
  virtual ~GroupSink() = default;
  // Empty when the whole group is taken and lasts; else one line saying why: then the
  // group's lines are taken back and each of its batches is answered 500 (its sender
  // sends it again, with the same id). Called from the store's own thread, one group
  // at a time.
  virtual std::string Take(std::span<const Entry> group) = 0;
};

class BatchStore {
 public:
  using Clock = std::chrono::system_clock;

  // Opens (creating) the store; on a fault `error()` says why and Append refuses.
  BatchStore(std::filesystem::path folder, std::string instance);
  ~BatchStore();
  BatchStore(const BatchStore&) = delete;
  BatchStore& operator=(const BatchStore&) = delete;

  // Why the store refuses every batch: a fault at the open, or one that could not be
  // taken back. Empty while it stores.
  [[nodiscard]] std::string error() const;
  [[nodiscard]] std::size_t knownBatches() const;
  // Batches waiting for their group's commit, or in it.
  [[nodiscard]] std::size_t pendingBatches() const;
  // Groups committed since the open (each one sync of the part files, one of the log).
  [[nodiscard]] std::size_t commits() const;

  // Every committed group is handed to `sink` too (null: none). Set it before the
  // first Append; the sink must outlive the store.
  void SetSink(GroupSink* sink);

  // Thread-safe; returns once the batch's group is committed (or failed). `now` is the
  // receipt time (tests pass their own).
  AppendResult Append(const Batch& batch, Clock::time_point now = Clock::now());

 private:
  // One Append waiting: its lines made by the caller's thread, its answer by the
  // committing one. Each waits on its own: a commit wakes only its group's callers.
  struct Ticket {
    std::string_view id;
    std::string date;
    std::string lines;
    std::size_t events = 0;
    AppendResult result;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;  // under `mutex`
  };
  struct PartFile {
    int fd = -1;
    std::string relative;  // "date=YYYY-MM-DD/<instance>-<n>.jsonl"
    std::uint64_t length = 0;
  };

  void Open();
  bool Lock();
  void Repair(const std::map<std::string, std::uint64_t>& committed);
  PartFile* PartFor(const std::string& date, std::string& error);
  void CommitLoop();
  // Writes, syncs and records one group; sets each ticket's result. A fault that
  // could not be taken back is returned (the store refuses from then on).
  std::string CommitGroup(const std::vector<Ticket*>& group);

  std::filesystem::path folder_;
  std::string instance_;
  int run_ = 1;  // the <n> of this run's part files
  int lockFd_ = -1;
  int logFd_ = -1;
  std::uint64_t logLength_ = 0;
  GroupSink* sink_ = nullptr;
  // The committing thread's alone: the part files and the log's length.
  std::map<std::string, PartFile> parts_;  // by date

  mutable std::mutex mutex_;  // guards what follows
  std::string error_;
  std::unordered_set<std::string> ids_;      // recorded
  std::unordered_set<std::string> pending_;  // queued or being committed
  std::vector<Ticket*> queue_;               // the next group
  std::size_t commits_ = 0;
  std::size_t resentWaiting_ = 0;  // Appends waiting for an earlier copy's commit
  bool stopping_ = false;
  std::condition_variable queued_;
  std::condition_variable committed_;  // for resentWaiting_
  std::thread committer_;
};

// "2026-12-24" and "2026-12-24T22:33:27.123Z" for a UTC time.
std::string UtcDate(BatchStore::Clock::time_point time);
std::string UtcTimestamp(BatchStore::Clock::time_point time);

}  // namespace ledgerdash::analytics
