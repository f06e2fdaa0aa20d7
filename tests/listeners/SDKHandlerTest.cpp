// Level reporting to analytics and the start-up of the outside services.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/DataHelper.h"
#include "engine/device/Analytics.h"
#include "engine/device/SocialSdk.h"
#include "engine/scene/World.h"
#include "listeners/SDKHandler.h"
#include "tests/core/GameFixture.h"

namespace {

// Runs a level through a fixture that listens to the engine's trace and checks what SDKHandler
// reports from it. StartRun sets up the level number, the component and its key, then loads the
// level; the tests drive Game::Start and Game::End and move the clock through `now`. Trace records
// arrive in the sink, which keeps the analytics ones in `events` and the text of every record in
// `all`. Some tests also read back analytics.jsonl, the log or the key handed to a client of their
// own.
constexpr const char* kKey = "test-key-5f1c";

class SDKHandlerTest : public testing_support::GameFixture {
 protected:
  // The sink captures `this` and writes to `events` and `all`, so it is removed here, before those
  // members are destroyed; the engine belongs to the base and outlives them.
  ~SDKHandlerTest() override { engine.trace().RemoveSink(sink_); }
  SDKHandlerTest() {
    sink_ = engine.trace().AddSink([this](const engine::Json& r) {
      all.push_back(r.dump());
      if (r["kind"] == "analytics") events.push_back(r);
    });
  }
  // The level number is set before anything can report it, and the key before the first frame.
  // That frame comes ahead of LoadLevel, so the component has run before the level loads.
  void StartRun(std::int32_t levelNo) {
    Boot();
    Larkspan::DataHelper::SetLevelNo(levelNo);
    engine::Object& object = engine.world().CreateObject("SDK");
    object.AddComponent<SDKHandler>().ANALYTICS_API_KEY = kKey;
    Frames(1);
    LoadLevel();
  }
  [[nodiscard]] std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e["event"]);
    return names;
  }
  // Each line of the file is one JSON object. A missing file gives an empty list, since getline
  // fails at once.
  [[nodiscard]] std::vector<engine::Json> FileLines() const {
    std::vector<engine::Json> lines;
    std::ifstream in(folder.path() / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(engine::Json::parse(line));
    return lines;
  }

  std::vector<engine::Json> events;
  std::vector<std::string> all;

 private:
  int sink_ = 0;
};

TEST_F(SDKHandlerTest, StartsTheServicesOnceWithTheOptionsInOrder) {
  StartRun(1);
  EXPECT_TRUE(engine::SocialSdk::IsInitialized());
  EXPECT_TRUE(engine::Analytics::started());
  // `events` holds only records of kind "analytics", so the start record has to be picked out of
  // `all`.
  std::vector<engine::Json> started;
  for (const auto& line : all) {
    const auto r = engine::Json::parse(line);
    if (r["kind"] == "analyticsStarted") started.push_back(r);
  }
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]["options"],
            engine::Json::parse(
                R"([{"crashReporting": true}, {"logging": true}, {"logLevel": "verbose"}, {"messaging": true}])"));
}

TEST_F(SDKHandlerTest, WonLevelReportsStartFinishAndLength) {
  StartRun(4);
  now = 1000;
  Larkspan::Game::Start();
  // Length is the difference of the two clock readings, 1012.5 - 1000 = 12.5, and is reported as
  // text like the level number.
  now = 1012.5;
  Larkspan::Game::End(Larkspan::GameResult::Win);
  ASSERT_EQ(Names(), (std::vector<std::string>{"Level_start", "Level_finished", "Level_length"}));
  EXPECT_EQ(events[0]["params"], engine::Json::parse(R"({"Level": "4"})"));
  EXPECT_EQ(events[1]["params"], engine::Json::parse(R"({"Level": "4"})"));
  EXPECT_EQ(events[2]["params"], engine::Json::parse(R"({"Level": "4", "Length": "12.5"})"));
  // The same events in the data folder's file, in order.
  const auto lines = FileLines();
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["event"], events[i]["event"]);
    EXPECT_EQ(lines[i]["params"], events[i]["params"]);
    EXPECT_TRUE(lines[i]["time"].is_number());
  }
}

struct LostCase {
  const char* name;
  Larkspan::GameResult result;
};

// GameResult::None has to be reported just as Lose is: Level_fail, then the length, here 53.25 -
// 50 = 3.25.
class LostLevelTest : public SDKHandlerTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostLevelTest, ReportsFailAndTheTimePlayed) {
  StartRun(2);
  now = 50;
  Larkspan::Game::Start();
  now = 53.25;
  Larkspan::Game::End(GetParam().result);
  ASSERT_EQ(Names(), (std::vector<std::string>{"Level_start", "Level_fail", "Level_length"}));
  EXPECT_EQ(events[1]["params"], engine::Json::parse(R"({"Level": "2"})"));
  EXPECT_EQ(events[2]["params"], engine::Json::parse(R"({"Level": "2", "Length": "3.25"})"));
}

INSTANTIATE_TEST_SUITE_P(Results, LostLevelTest,
                         ::testing::Values(LostCase{"Lose", Larkspan::GameResult::Lose},
                                           LostCase{"None", Larkspan::GameResult::None}),
                         [](const auto& info) { return info.param.name; });

// StartRun has already loaded the level once, so two loads leave `events` empty. The second Start
// comes without an End between.
TEST_F(SDKHandlerTest, LoadedIsNeverReportedAndASecondStartIsReportedAgain) {
  StartRun(3);
  LoadLevel();
  EXPECT_TRUE(events.empty());
  Larkspan::Game::Start();
  Larkspan::Game::Start();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Level_start", "Level_start"}));
}

TEST_F(SDKHandlerTest, SurvivesSceneLoadsAndStopsReportingWhenDisabled) {
  StartRun(1);
  engine.world().OpenScene(engine.world().NewScene("Next"));
  Frames(1);
  Larkspan::Game::Start();
  EXPECT_EQ(events.size(), 1u);
  auto* handler = engine.world().FindFirst<SDKHandler>();
  ASSERT_NE(handler, nullptr);
  // Had the handler still listened, the win would have added Level_finished and Level_length; the
  // count stays at the one Level_start.
  handler->SetEnabled(false);
  Larkspan::Game::End(Larkspan::GameResult::Win);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(SDKHandlerTest, TheApiKeyIsWrittenNowhere) {
  StartRun(1);
  Larkspan::Game::Start();
  Larkspan::Game::End(Larkspan::GameResult::Lose);
  for (const auto& line : all) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
  for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find(kKey), std::string::npos);
  EXPECT_EQ(testing_support::ReadBytes(folder.path() / "analytics.jsonl").find(kKey), std::string::npos);
}

// A client that records what it is handed: the key reaches the client alone.
class RecordingClient : public engine::AnalyticsClient {
 public:
  // The test gives the client away in a unique_ptr, so the key is written to a string the test
  // still holds.
  explicit RecordingClient(std::string* key) : key_(key) {}
  void Start(const engine::AnalyticsOptions&, std::string_view apiKey) override { *key_ = apiKey; }
  void LogEvent(std::string_view, const engine::AnalyticsParameters&) override {}

 private:
  std::string* key_;
};

TEST_F(SDKHandlerTest, TheKeyGoesToTheClient) {
  std::string handed;
  // The client must be in place before StartRun, whose first frame starts analytics.
  engine::Analytics::SetClient(std::make_unique<RecordingClient>(&handed));
  StartRun(1);
  EXPECT_EQ(handed, kKey);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "analytics.jsonl"));
}

TEST_F(SDKHandlerTest, AMissingKeyIsWarnedAbout) {
  // StartRun would set the key, so the component is added by hand.
  Boot();
  engine.world().CreateObject("SDK").AddComponent<SDKHandler>();
  Frames(1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "SDKHandler: the analytics API key is not set"));
}

}  // namespace
