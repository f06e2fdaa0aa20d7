#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/analytics/BatchStore.h"
#include "app/analytics/ClickHouseClient.h"
#include "app/analytics/LevelReport.h"
#include "tests/app/AnalyticsPlay.h"
#include "tests/clickhouse/ClickHouseCluster.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using analytics_test::PlayBatches;
using analytics_test::PlayedBatch;
using clickhouse_test::ClickHouseCluster;
using ledgerdash::analytics::BatchRead;
using ledgerdash::analytics::BatchStore;
using ledgerdash::analytics::ClickHouseClient;
using testing::HasSubstr;
using testing::Not;

// The shared cluster, or the test is skipped with the reason it is not there.
#define NEED_CLUSTER()                             \
  if (ClickHouseCluster::shared == nullptr) {      \
    GTEST_SKIP() << ClickHouseCluster::skipReason; \
  }                                                \
  ClickHouseCluster& cluster = *ClickHouseCluster::shared

struct Ran {
  int exit = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs ledgerdash with `args` to its end, at most a minute.
Ran Ledgerdash(const std::vector<std::string>& args, const fs::path& work) {
  std::vector<std::string> all = {LEDGERDASH_EXE};
  all.insert(all.end(), args.begin(), args.end());
  const fs::path out = work / "run.out", err = work / "run.err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    ::alarm(60);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadAll(out), ReadAll(err)};
}

// The report's CSV of a store or of a ClickHouse table.
std::string ReportCsv(const std::vector<std::string>& source, const fs::path& work) {
  std::vector<std::string> args = {"report", "--out", (work / "report.html").string()};
  args.insert(args.end(), source.begin(), source.end());
  const Ran ran = Ledgerdash(args, work);
  EXPECT_EQ(ran.exit, 0) << ran.err;
  return ReadAll(work / "report.csv");
}

std::string Scalar(const std::string& url, const std::string& sql) {
  const auto answer = ClickHouseClient(url, 30).Run(sql);
  EXPECT_TRUE(answer.ok) << answer.error;
  std::string text = answer.body;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A collector process on a free loopback port, stopped at the end of the scope.
class CollectorProcess {
 public:
  CollectorProcess(const std::vector<std::string>& args, const fs::path& work) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    std::vector<std::string> all = {LEDGERDASH_EXE, "collect", "--listen", "127.0.0.1:0"};
    all.insert(all.end(), args.begin(), args.end());
    err_ = work / "collect.err";
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::dup2(pipeFds[1], 1);
      ::dup2(::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The first line names the port; a collector that cannot start closes the pipe.
    std::string line;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(pipeFds[0]);
    const std::size_t colon = line.find("127.0.0.1:");
    if (colon != std::string::npos) port_ = std::stoi(line.substr(colon + 10));
  }
  ~CollectorProcess() { Stop(); }
  CollectorProcess(const CollectorProcess&) = delete;
  CollectorProcess& operator=(const CollectorProcess&) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string log() const { return ReadAll(err_); }
  int Stop() {
    if (pid_ <= 0) return exit_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit_;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int exit_ = -1;
  fs::path err_;
};

int Post(httplib::Client& client, const std::string& body) {
  const auto answer = client.Post("/v1/batch", body, "application/json");
  return answer ? answer->status : 0;
}

// Every batch of the play stored in `folder`, as two collectors sharing it would:
// most by one instance, a few by both (a retry that reached the other).
void FillStore(const fs::path& folder, const std::vector<PlayedBatch>& batches) {
  BatchStore first(folder, "web-1"), second(folder, "web-2");
  ASSERT_EQ(first.error(), "");
  for (std::size_t i = 0; i < batches.size(); ++i) {
    const BatchRead read = ledgerdash::analytics::ReadBatch(batches[i].body());
    ASSERT_EQ(read.status, BatchRead::Status::Ok) << read.error;
    ASSERT_TRUE(first.Append(read.batch).ok);
    if (i % 7 == 3) {
      ASSERT_TRUE(second.Append(read.batch).ok);
    }
  }
}

TEST(ClickHouse, ALoadedStoreReportsWhatTheStoreReportsOnOneServerAndOnTheCluster) {
  NEED_CLUSTER();
  const testing_support::TempFolder work;
  const fs::path store = work.path() / "store";
  FillStore(store, PlayBatches(3, 40));
  // A play-tester's own file in the same folder: one player, in line order.
  fs::create_directories(store / "tester");
  std::ofstream(store / "tester" / "analytics.jsonl")
      << R"({"time": 1, "event": "Level_start", "params": {"Level": "1"}})"
      << "\n"
      << R"({"time": 2, "event": "Level_fail", "params": {"Level": "1"}})"
      << "\n"
      << R"({"time": 3, "event": "Level_length", "params": {"Level": "1", "Length": "12.5"}})"
      << "\n"
      << R"({"time": 4, "event": "Events_dropped", "params": {"Count": "7"}})"
      << "\n"
      << "not an event\n";
  const std::string expected = ReportCsv({"--store", store.string()}, work.path());
  ASSERT_THAT(expected, HasSubstr("\n12,"));
  ASSERT_THAT(ReadAll(work.path() / "run.out"), HasSubstr("; 7 events were dropped by full queues on the devices"));

  struct Case {
    const char* name;
    std::vector<std::string> target;
  };
  const std::vector<Case> cases = {
      {"one server", {"--clickhouse", cluster.url(0), "--table", "loaded"}},
      {"the cluster", {"--clickhouse", cluster.url(0), "--table", "loaded_all", "--clickhouse-cluster", "ledger"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loaded twice: the second copy of every event is dropped by the reader.
    for (int load = 0; load < 2; ++load) {
      std::vector<std::string> args = {"load", "--store", store.string()};
      args.insert(args.end(), c.target.begin(), c.target.end());
      const Ran ran = Ledgerdash(args, work.path());
      ASSERT_EQ(ran.exit, 0) << ran.err;
      EXPECT_THAT(ran.out, HasSubstr("; 1 lines not of the event format skipped"));
    }
    EXPECT_EQ(ReportCsv(c.target, work.path()), expected);
    EXPECT_THAT(ReadAll(work.path() / "run.out"), HasSubstr("; 7 events were dropped by full queues on the devices"));
  }
  // On the cluster every shard holds a share, and any server reads the whole.
  for (int shard = 0; shard < 2; ++shard) {
    EXPECT_GT(std::stoi(Scalar(cluster.url(shard), "SELECT count() FROM loaded_all_local")), 0) << "shard " << shard;
  }
  EXPECT_EQ(ReportCsv({"--clickhouse", cluster.url(1), "--table", "loaded_all", "--clickhouse-cluster", "ledger"},
                      work.path()),
            expected);
}

TEST(ClickHouse, CollectorsWritingThroughTheClusterStoreEveryAcknowledgedEventAndReportAsTheirStore) {
  NEED_CLUSTER();
  const testing_support::TempFolder work;
  const fs::path store = work.path() / "store";
  const std::vector<PlayedBatch> batches = PlayBatches(5, 120, 0, true);
  // Two collectors, each writing through a different server, sharing one store.
  CollectorProcess one({"--store", store.string(), "--instance", "web-1", "--clickhouse", cluster.url(0),
                        "--clickhouse-cluster", "ledger", "--table", "live"},
                       work.path());
  ASSERT_GT(one.port(), 0) << one.log();
  CollectorProcess two({"--store", store.string(), "--instance", "web-2", "--clickhouse", cluster.url(1),
                        "--clickhouse-cluster", "ledger", "--table", "live"},
                       work.path());
  ASSERT_GT(two.port(), 0) << two.log();

  // Eight senders; each batch goes to one collector until acknowledged, a few again
  // (an answer lost on the way), some of those to the other collector.
  std::atomic<std::size_t> next{0}, failures{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < 8; ++s) {
    senders.emplace_back([&, s] {
      httplib::Client clients[2] = {httplib::Client("127.0.0.1", one.port()), httplib::Client("127.0.0.1", two.port())};
      for (std::size_t i; (i = next++) < batches.size();) {
        const std::string body = batches[i].body();
        int status = 0;
        for (int attempt = 0; attempt < 20 && status != 200; ++attempt) status = Post(clients[(i + s) % 2], body);
        if (status != 200) ++failures;
        if (i % 5 == 0) Post(clients[(i + s + i / 5) % 2], body);
      }
    });
  }
  for (std::thread& t : senders) t.join();
  ASSERT_EQ(failures.load(), 0u) << one.log() << two.log();
  EXPECT_EQ(one.Stop(), 0);
  EXPECT_EQ(two.Stop(), 0);

  // The table holds the level events; the wardrobe's stay in the store.
  std::size_t events = 0;
  for (const PlayedBatch& b : batches) {
    for (const auto& e : b.events) events += e["event"].get<std::string>().starts_with("Level_") ? 1 : 0;
  }
  std::size_t onShards = 0;
  for (int shard = 0; shard < 2; ++shard) {
    const std::size_t here = std::stoul(Scalar(cluster.url(shard), "SELECT uniqExact(player, seq) FROM live_local"));
    EXPECT_GT(here, events / 5) << "shard " << shard << " holds too small a share";
    onShards += here;
  }
  // Sharded by player: each event on one shard only, every one of them there.
  EXPECT_EQ(onShards, events);
  EXPECT_EQ(
      ReportCsv({"--clickhouse", cluster.url(1), "--table", "live", "--clickhouse-cluster", "ledger"}, work.path()),
      ReportCsv({"--store", store.string()}, work.path()));
}

TEST(ClickHouse, ABatchClickHouseRefusedIsNotAcknowledgedAndItsRetryIsStoredInBoth) {
  NEED_CLUSTER();
  const testing_support::TempFolder work;
  const fs::path store = work.path() / "store";
  const std::vector<PlayedBatch> batches = PlayBatches(9, 2);
  ASSERT_GE(batches.size(), 2u);
  const std::string url = cluster.url(0);
  CollectorProcess collector({"--store", store.string(), "--clickhouse", url, "--table", "fragile"}, work.path());
  ASSERT_GT(collector.port(), 0) << collector.log();
  httplib::Client client("127.0.0.1", collector.port());
  ASSERT_EQ(Post(client, batches[0].body()), 200);

  // The table gone: the batch is refused, and neither ClickHouse nor the store has it.
  ASSERT_TRUE(ClickHouseClient(url).Run("DROP TABLE fragile").ok);
  EXPECT_EQ(Post(client, batches[1].body()), 500);
  EXPECT_THAT(collector.log(), HasSubstr("fragile"));
  // Made again (as a restarted collector would make it), the same batch sent again is stored.
  fs::create_directories(work.path() / "empty");
  const Ran made = Ledgerdash(
      {"load", "--store", (work.path() / "empty").string(), "--clickhouse", url, "--table", "fragile"}, work.path());
  ASSERT_EQ(made.exit, 0) << made.err;
  EXPECT_EQ(Post(client, batches[1].body()), 200);
  EXPECT_EQ(collector.Stop(), 0);
  EXPECT_EQ(Scalar(url, "SELECT count() FROM fragile"), std::to_string(batches[1].events.size()));
  std::string error;
  EXPECT_EQ(ledgerdash::analytics::ReadFolder(store, error).events.size(),
            batches[0].events.size() + batches[1].events.size());
}

TEST(ClickHouse, WhatCannotBeUsedIsRefusedInOneLineAndLeavesNoStore) {
  const testing_support::TempFolder work;
  const fs::path store = work.path() / "store";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  };
  // Port 1 on the loopback address: nothing listens there.
  const std::vector<Case> cases = {
      {"no server",
       {"collect", "--store", store.string(), "--clickhouse", "http://127.0.0.1:1"},
       "cannot reach ClickHouse"},
      {"not http", {"collect", "--store", store.string(), "--clickhouse", "127.0.0.1:8123"}, "is not http://HOST:PORT"},
      {"bad table",
       {"collect", "--store", store.string(), "--clickhouse", "http://127.0.0.1:1", "--table", "a;b"},
       "the table name"},
      {"table alone", {"collect", "--store", store.string(), "--table", "x"}, "go with --clickhouse"},
      {"report from both",
       {"report", "--store", store.string(), "--clickhouse", "http://127.0.0.1:1"},
       "either --store"},
      {"report, no server", {"report", "--clickhouse", "http://127.0.0.1:1"}, "cannot reach ClickHouse"},
      {"a password",
       {"report", "--clickhouse", "http://ledger:secret@127.0.0.1:1"},
       "ClickHouse at http://127.0.0.1:1:"},
      {"load, no server",
       {"load", "--store", work.path().string(), "--clickhouse", "http://127.0.0.1:1"},
       "cannot reach ClickHouse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran ran = Ledgerdash(c.args, work.path());
    EXPECT_EQ(ran.exit, 2);
    EXPECT_THAT(ran.err, HasSubstr(c.says));
    EXPECT_THAT(ran.err, Not(HasSubstr("secret")));
    EXPECT_FALSE(fs::exists(store));
  }
}

TEST(ClickHouse, AReportOfATableThatIsNotThereSaysSo) {
  NEED_CLUSTER();
  const testing_support::TempFolder work;
  const Ran ran = Ledgerdash(
      {"report", "--clickhouse", cluster.url(0), "--table", "never_made", "--out", (work.path() / "r.html").string()},
      work.path());
  EXPECT_EQ(ran.exit, 2);
  EXPECT_THAT(ran.err, HasSubstr("never_made"));
  EXPECT_FALSE(fs::exists(work.path() / "r.csv"));
}

}  // namespace
