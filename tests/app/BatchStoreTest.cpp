// The collector's store under faults of its host: a second process on one instance's
// files, and a file system that fills up and is freed again.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "app/analytics/BatchStore.h"
#include "tests/app/AnalyticsTestEvents.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using analytics_test::BatchBody;
using analytics_test::Event;
using ledgerdash::analytics::Batch;
using ledgerdash::analytics::BatchRead;
using ledgerdash::analytics::BatchStore;
using ledgerdash::analytics::Json;
using testing::HasSubstr;

// Goes through the real reader, so the store gets a batch in the shape it takes from clients.
// Event seqs start at id * 1000: batch 3 with two events has 3000 and 3001, and batches of up to
// 1000 events share none. `levelChars` lengthens each line by repeating the digit 1; the reader
// takes a Level up to 2147483647, so ten digits are the most. A failed read is reported and the
// batch is returned all the same.
Batch MakeBatch(unsigned long long id, std::size_t events, std::size_t levelChars = 1) {
  std::vector<Json> list;
  for (std::size_t i = 0; i < events; ++i)
    list.push_back(Event(1, id * 1000 + i, "Level_start", std::string(levelChars, '1')));
  BatchRead read = ledgerdash::analytics::ReadBatch(BatchBody(id, list));
  EXPECT_EQ(read.status, BatchRead::Status::Ok) << read.error;
  return read.batch;
}

// Counts only the part files; the record logs end in .log and are passed over. A last line without
// its newline counts too, so half a line left behind makes the number too high.
std::size_t StoredLines(const fs::path& folder) {
  std::size_t lines = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".jsonl") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) ++lines;
  }
  return lines;
}

// The lock belongs to the instance's name within one store folder and lasts as long as the object.
// The inner scope ends the first store, which is what lets the same name be opened again below.
TEST(BatchStore, ASecondStoreOfTheSameInstanceIsRefusedUntilTheFirstCloses) {
  const testing_support::TempFolder store;
  {
    BatchStore first(store.path(), "web-1");
    ASSERT_EQ(first.error(), "");
    ASSERT_TRUE(first.Append(MakeBatch(1, 2)).ok);
    // Opening does not throw: the refusal is kept in error(), and each append to such a store then
    // fails.
    BatchStore second(store.path(), "web-1");
    EXPECT_THAT(second.error(), HasSubstr("\"web-1\" is already running"));
    EXPECT_FALSE(second.Append(MakeBatch(2, 1)).ok);
    BatchStore other(store.path(), "web-2");
    EXPECT_EQ(other.error(), "") << "another name is another lock";
    ASSERT_TRUE(first.Append(MakeBatch(3, 1)).ok) << "the refused store cut nothing of the first";
  }
  BatchStore reopened(store.path(), "web-1");
  EXPECT_EQ(reopened.error(), "");
  // Batches 1 and 3 with 2 + 1 lines; batch 2 went to the refused store and left nothing.
  EXPECT_EQ(reopened.knownBatches(), 2u);
  EXPECT_EQ(StoredLines(store.path()), 3u);
}

// --- Group commit -------------------------------------------------------------

std::string ReadAll(const fs::path& path) {
  // A file that cannot be opened gives an empty text, so a check for a record in it fails instead
  // of throwing.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds the first group it is handed until released; notes every group's ids, and
// refuses while `refusal` is set.
class HoldingSink : public ledgerdash::analytics::GroupSink {
 public:
  // Runs inside the store's commit, so blocking here keeps the whole group uncommitted. An empty
  // answer accepts the group, any other text refuses it and is the reason passed on to the
  // callers.
  std::string Take(std::span<const Entry> group) override {
    std::unique_lock lock(mutex_);
    std::vector<std::string> ids;
    for (const Entry& entry : group) {
      ids.emplace_back(entry.id);
      // Each event must be one line with its own newline: a batch of three events has exactly
      // three.
      EXPECT_EQ(std::count(entry.lines.begin(), entry.lines.end(), '\n'), static_cast<long>(entry.events));
    }
    // Noted before the wait, so that a test can see that the group has arrived while it is still
    // held.
    groups_.push_back(std::move(ids));
    // The wait gives up the mutex, otherwise Release() and groups() would block for as long as the
    // group is held.
    released_.wait(lock, [this] { return !holding_; });
    return refusal_;
  }
  void Hold() {
    const std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    holding_ = false;
    released_.notify_all();
  }
  void Refuse(std::string why) {
    const std::lock_guard lock(mutex_);
    refusal_ = std::move(why);
  }
  // Returns a copy, which the caller can look through without the lock while commits go on.
  std::vector<std::vector<std::string>> groups() {
    const std::lock_guard lock(mutex_);
    return groups_;
  }

 private:
  // Guards every field below; the store's thread and the test's thread both use them.
  std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  std::string refusal_;
  std::vector<std::vector<std::string>> groups_;
};

// Polls `done` for up to ten seconds.
template <typename Done>
bool Eventually(Done done) {
  // `done` is asked once more after the loop, so it must give the same answer when called again.
  for (int i = 0; i < 10'000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// The first group is held in the sink while more batches and copies arrive. What waited must then
// go out as one group, and a copy must share the outcome of its original without being stored.
TEST(BatchStoreGroupCommit, BatchesArrivingDuringACommitAreCommittedTogetherAndAnsweredOnlyOnceRecorded) {
  const testing_support::TempFolder store;
  // Declared before the store and so destroyed after it: the store keeps a pointer to the sink.
  HoldingSink sink;
  std::optional<BatchStore> s(std::in_place, store.path(), "a");
  ASSERT_EQ(s->error(), "");
  s->SetSink(&sink);
  const fs::path log = store.path() / "_batches" / "a.log";

  // Each caller checks, once answered, that its batch's record is in the log.
  std::mutex mutex;
  // Guarded by `mutex` while the senders run; read without it once they are joined.
  std::map<unsigned long long, std::vector<ledgerdash::analytics::AppendResult>> answers;
  std::atomic<int> answered{0};
  const auto send = [&](unsigned long long id) {
    return std::thread([&, id] {
      const auto result = s->Append(MakeBatch(id, 3));
      if (result.ok) {
        EXPECT_THAT(ReadAll(log), HasSubstr(analytics_test::HexId(id))) << "answered before its record";
      }
      ++answered;
      const std::lock_guard lock(mutex);
      answers[id].push_back(result);
    });
  };

  // Must come before the first sender, or batch 1 could be committed at once and the later ones
  // split over several groups.
  sink.Hold();
  std::vector<std::thread> senders;
  senders.push_back(send(1));
  // Batch 2 may only be sent once group 1 has left the queue, otherwise it could join that group.
  ASSERT_TRUE(Eventually([&] { return sink.groups().size() == 1; })) << "the first batch is being committed";
  // While it is held: eight more batches, a second copy of the one being committed and
  // two copies of one that waits.
  for (unsigned long long id = 2; id <= 9; ++id) senders.push_back(send(id));
  senders.push_back(send(1));
  senders.push_back(send(5));
  // Nine different ids are pending, 1 to 9; the copies of 1 and 5 add none.
  ASSERT_TRUE(Eventually([&] { return s->pendingBatches() == 9; }));
  // Gives an answer that comes too early the time to be counted before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(answered, 0) << "nothing is answered while its group is being committed";
  EXPECT_EQ(sink.groups().size(), 1u);
  sink.Release();
  for (std::thread& sender : senders) sender.join();

  const auto groups = sink.groups();
  ASSERT_EQ(groups.size(), 2u) << "the eight waiting batches are one group";
  // In any order, since the sender threads reach the store in any order.
  EXPECT_THAT(groups[1], testing::UnorderedElementsAreArray([] {
                std::vector<std::string> ids;
                for (unsigned long long id = 2; id <= 9; ++id) ids.push_back(analytics_test::HexId(id));
                return ids;
              }()));
  EXPECT_EQ(s->commits(), 2u) << "two syncs for nine batches";
  for (const unsigned long long id : {1ULL, 5ULL}) {
    ASSERT_EQ(answers[id].size(), 2u);
    const auto& a = answers[id][0];
    const auto& b = answers[id][1];
    EXPECT_TRUE(a.ok && b.ok);
    // Which copy answers first is up to the threads, so the two are added: 0 + 1 duplicates and 3
    // + 0 stored events.
    EXPECT_EQ(a.duplicate + b.duplicate, 1) << "batch " << id << ": one copy stored, the other seen";
    EXPECT_EQ(a.stored + b.stored, 3u);
  }
  s.reset();
  s.emplace(store.path(), "a");
  // Read from the disk by a new store: eleven sends, nine batches of three events, 27 lines.
  EXPECT_EQ(s->knownBatches(), 9u);
  EXPECT_EQ(StoredLines(store.path()), 27u) << "each batch once";
}

// By the time the sink refuses, the lines may already be in the part file. The store has to remove
// them and forget the id, or the second try would be taken for a duplicate or leave the events
// twice.
TEST(BatchStoreGroupCommit, AGroupTheOtherStoreRefusesIsTakenBackAndStoredWhenSentAgain) {
  const testing_support::TempFolder store;
  HoldingSink sink;
  BatchStore s(store.path(), "a");
  s.SetSink(&sink);
  sink.Refuse("the column store is down");
  const auto refused = s.Append(MakeBatch(1, 4));
  EXPECT_FALSE(refused.ok);
  EXPECT_THAT(refused.error, HasSubstr("the column store is down"));
  EXPECT_EQ(StoredLines(store.path()), 0u) << "its lines are taken back";
  EXPECT_EQ(s.knownBatches(), 0u);
  EXPECT_EQ(s.error(), "") << "the store goes on";

  sink.Refuse("");
  const auto retried = s.Append(MakeBatch(1, 4));
  EXPECT_TRUE(retried.ok && !retried.duplicate && retried.stored == 4u) << retried.error;
  EXPECT_EQ(StoredLines(store.path()), 4u);
  EXPECT_EQ(sink.groups().size(), 2u);
}

// A tmpfs of a few pages mounted for the test: writes fail with "No space left on
// device" once a filler file takes the rest.
class SmallFileSystem : public testing::Test {
 protected:
  // 256 KiB are 64 pages of 4096 bytes, enough for the store and quick to fill. A skip here keeps
  // the test body from running, but TearDown still runs, hence `mounted_`.
  void SetUp() override {
    mount_ = folder_.path() / "small";
    fs::create_directories(mount_);
    if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs (" << std::strerror(errno) << "; needs root)";
    }
    mounted_ = true;
  }
  void TearDown() override {
    // Detaches the mount even if a file on it is still open, and before `folder_`, which holds the
    // mount point, is destroyed.
    if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
  }
  // Fills every free byte; false if the disk never filled.
  bool Fill() {
    const int fd = ::open((mount_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::string chunk(4096, 'x');
    bool full = false;
    // At most 4 MiB are tried, sixteen times the disk. Only ENOSPC counts as full: another error,
    // such as a filler that could not be opened, ends in false.
    for (int i = 0; i < 1024 && !full; ++i) full = ::write(fd, chunk.data(), chunk.size()) < 0 && errno == ENOSPC;
    // Single bytes take up what was too little for a whole chunk.
    while (full && ::write(fd, chunk.data(), 1) == 1) {
    }
    ::close(fd);
    return full;
  }
  void Free() { fs::remove(mount_ / "filler"); }

  testing_support::TempFolder folder_;
  fs::path mount_;
  bool mounted_ = false;
};

TEST_F(SmallFileSystem, AFullDiskRefusesBatchesUntilSpaceIsBackThenStoresAgain) {
  const fs::path folder = mount_ / "store";
  std::optional<BatchStore> store(std::in_place, folder, "collector");
  ASSERT_EQ(store->error(), "");
  const fs::path log = folder / "_batches" / "collector.log";
  unsigned long long id = 1;
  ASSERT_TRUE(store->Append(MakeBatch(id++, 1)).ok);

  // A batch whose lines do not fit fails on its part file.
  ASSERT_TRUE(Fill());
  const auto lines = store->Append(MakeBatch(id++, 40));
  EXPECT_FALSE(lines.ok);
  EXPECT_THAT(lines.error, HasSubstr("No space left on device"));
  Free();
  ASSERT_TRUE(store->Append(MakeBatch(id++, 40)).ok) << "space is back";

  // Grow the files until the record log's page is nearly full while the part file's
  // page still has room: then a small batch's lines fit and its record does not.
  const auto room = [](const fs::path& file) { return 4096 - fs::file_size(file) % 4096; };
  fs::path part;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".jsonl") part = entry.path();
  }
  // Room is what is left of a file's last page: 5000 bytes leave 3192. The Level grows from 1 to 7
  // digits and starts over, so the part file advances in uneven steps against the log until both
  // conditions meet.
  for (int i = 0; i < 400 && !(room(log) < 60 && room(part) > 1000); ++i) {
    ASSERT_TRUE(store->Append(MakeBatch(id++, 1, 1 + i % 7)).ok);
  }
  ASSERT_TRUE(room(log) < 60 && room(part) > 1000) << "no layout for a record that does not fit";
  const std::uintmax_t logBefore = fs::file_size(log), partBefore = fs::file_size(part);
  ASSERT_TRUE(Fill());
  // `id` is not advanced here: the same batch is sent until it is stored, which shows that no
  // failed try has recorded it.
  const auto record = store->Append(MakeBatch(id, 1));
  EXPECT_FALSE(record.ok);
  EXPECT_THAT(record.error, HasSubstr("cannot record batch"));
  EXPECT_EQ(fs::file_size(log), logBefore) << "no half record is left";
  EXPECT_EQ(fs::file_size(part), partBefore) << "the unrecorded lines are taken back";
  EXPECT_FALSE(store->Append(MakeBatch(id, 1)).ok) << "still full";
  Free();
  const auto retried = store->Append(MakeBatch(id, 1));
  EXPECT_TRUE(retried.ok && !retried.duplicate) << retried.error;
  // One line of batch 1, 40 of batch 3, one for each batch of the loop, 4 to id - 1, and one for
  // the last. With id 54 that is 1 + 40 + 50 + 1 = 92.
  const std::size_t acknowledged = 1 + 40 + (id - 4) + 1;

  store.reset();
  store.emplace(folder, "collector");
  EXPECT_EQ(store->error(), "");
  // Ids 1 to id without batch 2, which was refused and never sent again.
  EXPECT_EQ(store->knownBatches(), static_cast<std::size_t>(id - 1)) << "every acknowledged batch, no failed one";
  EXPECT_EQ(StoredLines(folder), acknowledged);
}

}  // namespace
