// The analytics queue sent to a collector: a small HTTP collector in the test takes
// the batches, answers as each case needs, and can be stopped and started again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commands/Commands.h"
#include "engine/Engine.h"
#include "engine/base/Log.h"
#include "engine/device/Analytics.h"
#include "engine/device/AnalyticsSender.h"
#include "engine/device/CurlPoster.h"
#include "engine/device/KeyValueStore.h"
#include "engine/device/Storage.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::TempFolder;

// Follows analytics events from LogEvent through the queue file in a temporary folder to an HTTP
// collector and back to the answer that decides whether they leave the queue. A test creates an
// engine, starts analytics with the collector's address, logs, and then calls Flush, which waits
// for the sender. What arrived is read from the collector's vectors, and what is still owed from
// the queue file. The later cases run the whole sim command, or ask the poster, the answer rules
// and the address rules directly.
constexpr const char* kKey = "test-key";

// Records every batch it is sent; answers `status`, or holds the answer while `hold`.
class TestCollector {
 public:
  TestCollector() { Start(); }
  ~TestCollector() { Stop(); }

  // The first start takes any free port and remembers it; later starts bind that same port, so an
  // address already given to a sender stays valid. It returns only when the server is running, so
  // a post made right after it finds a listener.
  void Start() {
    server_ = std::make_unique<httplib::Server>();
    server_->set_keep_alive_max_count(1);  // a stop waits for no idle connection
    server_->Post("/v1/batch", [this](const httplib::Request& request, httplib::Response& response) {
      // The handler runs on a server thread, so the lock guards the hold flag and the request
      // count that the test thread also uses.
      std::unique_lock lock(mutex_);
      ++requests_;
      // The request is counted before the hold is waited out, so WaitForRequest can return while
      // the answer is still pending.
      changed_.notify_all();
      // Waiting gives up the mutex, which lets Release take it and clear the flag. The limit means
      // a hold nobody ends delays the answer by ten seconds and no more.
      changed_.wait_for(lock, 10s, [this] { return !hold_; });
      batches.push_back(json::parse(request.body));
      keys.push_back(request.get_header_value("X-Api-Key"));
      // A refused or failed batch is still listed in batches and keys; only events answered with
      // 200 count as stored. Comparing the two tells a resend from a delivery.
      if (status == 200) {
        for (const json& event : batches.back()["events"]) stored.push_back(event);
      }
      response.status = status;
      response.set_content(R"({"stored": 1, "duplicate": false})", "application/json");
    });
    if (port_ == 0) port_ = server_->bind_to_any_port("127.0.0.1");
    else EXPECT_TRUE(server_->bind_to_port("127.0.0.1", port_));
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(1ms);
  }
  // Ends any hold first, because a handler still waiting would delay the server's shutdown. A
  // second call finds no server and returns, so the destructor may follow an explicit stop.
  void Stop() {
    Release();
    if (!server_) return;
    server_->stop();
    // The thread is running inside the server object, so it has to be joined before that object is
    // destroyed.
    thread_.join();
    server_.reset();
  }
  void Hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }
  // The count is never reset, so this waits for the first request of the collector's life; if one
  // has already come, it returns at once. False means ten seconds passed without any.
  bool WaitForRequest() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return requests_ > 0; });
  }
  [[nodiscard]] bool held() {
    std::lock_guard lock(mutex_);
    return hold_;
  }
  [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Every event answered with 200, in arrival order (read once the sender is idle).
  [[nodiscard]] const std::vector<json>& Events() const { return stored; }

  int status = 200;
  std::vector<json> batches;
  std::vector<std::string> keys;
  std::vector<json> stored;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  int requests_ = 0;
};

// Reads the queue as the sender left it on disk. A file that cannot be read counts as an empty
// queue, and text after the last newline is ignored: "1\n2" gives only the 1.
std::vector<json> QueuedLines(const std::filesystem::path& folder) {
  std::vector<json> lines;
  const std::string text = engine::ReadTextFile(folder / "analytics.jsonl").value_or("");
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(json::parse(text.substr(start, end - start)));
  }
  return lines;
}

// Reduces events to their sequence numbers, so one comparison shows loss, repetition and wrong
// order together.
std::vector<std::int64_t> Seqs(const std::vector<json>& events) {
  std::vector<std::int64_t> seqs;
  for (const json& event : events) seqs.push_back(event["seq"].get<std::int64_t>());
  return seqs;
}

class AnalyticsSenderTest : public ::testing::Test {
 protected:
  // Each engine gets the same data folder, so making a second one after the first is gone acts as
  // a restart of the game. The engines are locals of the tests and are destroyed before the folder
  // and the collector.
  std::unique_ptr<engine::Engine> NewEngine() {
    return std::make_unique<engine::Engine>(
        engine::EngineConfig{.dataFolder = folder.path(), .seed = 1, .logToStderr = false});
  }
  // Levels count up from firstLevel: Log(2, 4) logs level 4 and then level 5.
  void Log(int count, int firstLevel = 1) {
    for (int i = 0; i < count; ++i) {
      engine::AnalyticsParameters parameters;
      parameters.Set("Level", std::to_string(firstLevel + i));
      engine::Analytics::LogEvent("Level_start", parameters);
    }
  }
  static void Start(const std::string& collector) {
    engine::Analytics::Start(engine::AnalyticsOptions().SetLogging(true), kKey, collector);
  }

  TempFolder folder;
  TestCollector collector;
};

TEST_F(AnalyticsSenderTest, AcknowledgedBatchesLeaveTheQueueAndTheRestIsSentOnceTheCollectorIsBack) {
  auto engine = NewEngine();
  Start(collector.url());
  Log(3);
  ASSERT_TRUE(engine::Analytics::Flush(10s));
  EXPECT_TRUE(QueuedLines(folder.path()).empty()) << "acknowledged events leave the queue";
  ASSERT_EQ(Seqs(collector.Events()), (std::vector<std::int64_t>{0, 1, 2}));
  const json first = collector.Events()[0];
  EXPECT_EQ(first["event"], "Level_start");
  EXPECT_EQ(first["params"], json({{"Level", "1"}}));
  EXPECT_EQ(first["platform"], "desktop");
  EXPECT_FALSE(first["version"].get<std::string>().empty());
  for (const char* id : {"player", "session"})
    EXPECT_THAT(first[id].get<std::string>(), testing::MatchesRegex("[0-9a-f]{32}"));
  EXPECT_THAT(collector.batches[0]["batch"].get<std::string>(), testing::MatchesRegex("[0-9a-f]{32}"));
  EXPECT_EQ(collector.keys[0], kKey);

  collector.Stop();
  Log(2, 4);
  // Flush answers false when its time runs out with events still unsent, so a short limit is
  // enough here.
  EXPECT_FALSE(engine::Analytics::Flush(600ms)) << "nobody answers";
  EXPECT_EQ(Seqs(QueuedLines(folder.path())), (std::vector<std::int64_t>{3, 4})) << "kept for later";

  collector.Start();
  ASSERT_TRUE(engine::Analytics::Flush(10s));
  // Numbers 3 and 4 were queued while the collector was down. Seeing 0 to 2 only once shows that
  // acknowledged events were not sent again.
  EXPECT_EQ(Seqs(collector.Events()), (std::vector<std::int64_t>{0, 1, 2, 3, 4})) << "each event once, in order";
  EXPECT_TRUE(QueuedLines(folder.path()).empty());
}

TEST_F(AnalyticsSenderTest, ABatchKeepsItsIdAcrossARestartAndTheIdsAreKept) {
  collector.status = 503;  // stored nowhere: the batch stays in flight
  std::string player;
  std::string session;
  {
    // The block ends the first engine, so the second can know the player, the queue and the batch
    // id only from what was saved in the folder.
    auto engine = NewEngine();
    Start(collector.url());
    Log(2);
    EXPECT_FALSE(engine::Analytics::Flush(600ms));
    player = QueuedLines(folder.path())[0]["player"];
    session = QueuedLines(folder.path())[0]["session"];
  }
  ASSERT_FALSE(collector.batches.empty());
  const std::string batchId = collector.batches[0]["batch"];
  // How often the first run retried depends on timing, so the count is taken instead of assumed.
  // Batches from this index on belong to the second run.
  const std::size_t triedBefore = collector.batches.size();

  collector.status = 200;
  auto engine = NewEngine();
  Start(collector.url());
  Log(1, 3);
  ASSERT_TRUE(engine::Analytics::Flush(10s));
  EXPECT_EQ(engine->keyValueStore().GetText(engine::Analytics::kPlayerIdKey), player) << "kept in the settings store";
  ASSERT_GT(collector.batches.size(), triedBefore);
  for (std::size_t i = 0; i < triedBefore; ++i) EXPECT_EQ(collector.batches[i]["batch"], batchId);
  // The first post after the restart must carry the old id, since that id is what lets a collector
  // recognise a batch it has seen before.
  EXPECT_EQ(collector.batches[triedBefore]["batch"], batchId) << "the batch in flight kept its id after the restart";
  const auto events = collector.Events();
  ASSERT_EQ(Seqs(events), (std::vector<std::int64_t>{0, 1, 2})) << "numbers go on after a restart";
  EXPECT_EQ(events[2]["player"], player);
  EXPECT_NE(events[2]["session"], session) << "a new run is a new session";
  EXPECT_EQ(events[0]["session"], session) << "an event keeps the session it happened in";
}

TEST_F(AnalyticsSenderTest, NothingIsSentWithoutACollectorAddress) {
  auto engine = NewEngine();
  Start("");
  Log(3);
  // With no address there is nothing to wait for, so Flush succeeds although three events remain
  // queued.
  EXPECT_TRUE(engine::Analytics::Flush(200ms));
  // Gives a sender that should not exist time to show itself before the collector is checked.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(collector.batches.empty());
  EXPECT_EQ(QueuedLines(folder.path()).size(), 3u) << "the events stay on the device";
}

TEST_F(AnalyticsSenderTest, AFrameNeverWaitsOnTheNetwork) {
  collector.Hold();  // the collector takes the first batch and does not answer
  auto engine = NewEngine();
  Start(collector.url());
  Log(1);
  ASSERT_TRUE(collector.WaitForRequest());
  // Were logging to wait on the post in flight, this would not finish before the hold ends.
  Log(20, 2);
  engine->RunFrames(5, 1.0f / 60.0f);
  EXPECT_TRUE(collector.held()) << "the game's thread went on while the post was in flight";
  // One event is in the unanswered post and twenty were logged after it. The first still counts,
  // because an event leaves the file only once its batch is answered.
  EXPECT_EQ(QueuedLines(folder.path()).size(), 21u);
  collector.Release();
  ASSERT_TRUE(engine::Analytics::Flush(10s));
  EXPECT_EQ(collector.Events().size(), 21u);
}

TEST_F(AnalyticsSenderTest, ARefusedBatchIsDroppedAndLogged) {
  collector.status = 400;
  auto engine = NewEngine();
  engine::LogCapture log;
  Start(collector.url());
  Log(1);
  // Waiting for the first post before logging again puts the second event in a batch of its own,
  // hence two batches and a warning that speaks of 1 event.
  ASSERT_TRUE(collector.WaitForRequest());
  Log(1, 2);
  collector.Release();
  ASSERT_TRUE(engine::Analytics::Flush(10s));
  EXPECT_TRUE(QueuedLines(folder.path()).empty()) << "sending them again would be refused again";
  EXPECT_EQ(collector.batches.size(), 2u) << "each refused once, never resent";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                           "Analytics: the collector refused a batch (HTTP 400); its 1 event is dropped"));
}

TEST_F(AnalyticsSenderTest, SimSendsToTheCollectorItIsGivenAndLeavesNothingQueued) {
  const std::string data = folder.path().string();
  const std::string url = collector.url();
  const char* args[] = {"--data", data.c_str(), "--levels", "2", "--collector", url.c_str()};
  ASSERT_EQ(ledgerdash::RunSim(args), 0);
  std::vector<std::string> names;
  for (const json& event : collector.Events()) names.push_back(event["event"]);
  // Each level gives three events: its start, its outcome and its length. The outcome's name
  // depends on how the simulated level went, so any name is accepted there.
  EXPECT_THAT(names, testing::ElementsAre("Level_start", testing::_, "Level_length", "Level_start", testing::_,
                                          "Level_length"));
  EXPECT_EQ(Seqs(collector.Events()), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(QueuedLines(folder.path()).empty()) << "flushed before the run ended";
}

// The collector prints its batch address; the base address works as well.
TEST_F(AnalyticsSenderTest, SimTakesTheCollectorsBaseOrBatchAddress) {
  for (const std::string& url : {collector.url(), collector.url() + "/v1/batch", collector.url() + "/v1/batch/"}) {
    const TempFolder data;
    // The argument array holds plain pointers, so the strings behind them must be named variables
    // that outlive the call.
    const std::string folderName = data.path().string();
    const std::size_t before = collector.Events().size();
    const char* args[] = {"--data", folderName.c_str(), "--collector", url.c_str()};
    ASSERT_EQ(ledgerdash::RunSim(args), 0) << url;
    // Without --levels the run plays one level, which is three events. The collector is shared by
    // all three addresses, so the count is taken relative to the one before the run.
    EXPECT_EQ(collector.Events().size(), before + 3) << url;
    EXPECT_TRUE(QueuedLines(data.path()).empty()) << url;
  }
}

// A collector that does not take the events is no success: the run says which answer
// it got and exits 2, and the events stay queued for the next run.
TEST_F(AnalyticsSenderTest, SimReportsACollectorThatDoesNotTakeTheEvents) {
  struct Case {
    std::string url;
    int status;
    std::string error;
  };
  const std::string base = collector.url();
  const Case cases[] = {
      {base + "/v1/nowhere", 404,
       "ledgerdash sim: the collector at " + base +
           "/v1/nowhere did not take the analytics events (HTTP 404); they stay queued for the next run\n"},
      {base, 401,
       "ledgerdash sim: the collector at " + base +
           " did not take the analytics events (HTTP 401); they stay queued for the next run\n"},
      {"127.0.0.1:1", 0,
       "ledgerdash sim: --collector must be an http:// or https:// address, not \"127.0.0.1:1\"\n"
       "see 'ledgerdash sim --help'\n"},
  };
  for (const Case& c : cases) {
    // Status 0 marks the address that is rejected before anything is sent; the collector then
    // keeps its normal answer and the queue is not checked. The unknown path gets its 404 because
    // the server has no handler there.
    collector.status = c.status == 0 ? 200 : c.status;
    const TempFolder data;
    const std::string folderName = data.path().string();
    const char* args[] = {"--data", folderName.c_str(), "--collector", c.url.c_str()};
    testing::internal::CaptureStderr();
    const int code = ledgerdash::RunSim(args);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
    EXPECT_EQ(code, ledgerdash::kExitUsage) << c.url;
    if (c.status != 0) {
      EXPECT_EQ(QueuedLines(data.path()).size(), 3u) << "nothing is lost: " << c.url;
    }
  }
}

// libcurl is opened at the first poster: without it every post is an answer the sender
// keeps the batch for, naming what is missing, and nothing reaches the collector.
TEST(CurlPoster, WithoutTheLibraryEveryPostFailsNamingIt) {
  TestCollector collector;
  const std::atomic<bool> cancel{false};
  // Two posters with two posts each show that the error is reported every time, not just when
  // opening the library first fails.
  for (int i = 0; i < 2; ++i) {
    const auto poster = engine::MakeCurlPoster("libledger-no-such-curl.so.4");
    for (int post = 0; post < 2; ++post) {
      const engine::HttpAnswer answer = poster->Post(collector.url() + "/v1/batch", kKey, "{}", cancel);
      EXPECT_EQ(answer.status, 0);
      EXPECT_THAT(answer.error, testing::HasSubstr("cannot open libledger-no-such-curl.so.4"));
      // Status 0 means no HTTP answer came at all, which must keep the batch for another try.
      EXPECT_EQ(engine::JudgeAnswer(answer.status), engine::BatchVerdict::Retry);
    }
  }
  EXPECT_TRUE(collector.batches.empty());
  // The real library still answers: a missing one spoils nothing for the default.
  const engine::HttpAnswer answer = engine::MakeHttpPoster()->Post(collector.url() + "/v1/batch", kKey, "{}", cancel);
  EXPECT_EQ(answer.status, 200) << answer.error;
}

// The client errors are not all alike: 400 and 413 drop the batch, while 401 keeps it.
TEST(AnalyticsAnswers, OnlyAStoredOrMalformedBatchLeavesTheQueue) {
  const std::pair<long, engine::BatchVerdict> cases[] = {
      {200, engine::BatchVerdict::Stored}, {400, engine::BatchVerdict::Refused}, {413, engine::BatchVerdict::Refused},
      {401, engine::BatchVerdict::Retry},  {500, engine::BatchVerdict::Retry},   {503, engine::BatchVerdict::Retry},
      {0, engine::BatchVerdict::Retry},
  };
  for (const auto& [status, verdict] : cases) EXPECT_EQ(engine::JudgeAnswer(status), verdict) << status;
  // The batch path is added unless it is already there, a trailing slash is dropped, and a path in
  // front of it is kept.
  const std::pair<const char*, const char*> urls[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/v1/batch"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/v1/batch"},
      {"http://127.0.0.1:8080/v1/batch", "http://127.0.0.1:8080/v1/batch"},
      {"http://127.0.0.1:8080/v1/batch/", "http://127.0.0.1:8080/v1/batch"},
      {"http://host/games/collector", "http://host/games/collector/v1/batch"},
  };
  for (const auto& [collector, url] : urls) EXPECT_EQ(engine::BatchUrl(collector), url) << collector;
}

}  // namespace
