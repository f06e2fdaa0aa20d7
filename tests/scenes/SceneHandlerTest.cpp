// The level scene loader: one load at a time, activation delays in unscaled time,
// the loading screen's percentages, failures that end the load.
#include <gtest/gtest.h>

#include <cmath>

#include "core/DataHelper.h"
#include "core/Game.h"
#include "engine/base/Log.h"
#include "scenes/SceneHandler.h"
#include "scenes/SceneHelper.h"
#include "tests/scenes/SceneFlowFixture.h"

namespace {

using Larkspan::SceneHandler;
using Larkspan::SceneHelper;
using testing_support::SceneFlowFixture;

class SceneHandlerTest : public SceneFlowFixture {
 protected:
  void SetUp() override {
    WriteCatalogue({{"Scenes/A", kDefault}, {"Scenes/B", kDefault}, {"Scenes/C", kDefault}});
    StartGame();
    Frames(3);
    ASSERT_TRUE(SceneHelper::Initialized());
  }
  // Steps until a level is activated; the number of frames it took, or -1.
  int FramesUntilActivated(int maxFrames = 600) {
    const std::size_t before = activated.size();
    for (int frame = 1; frame <= maxFrames; ++frame) {
      Frames(1);
      if (activated.size() > before) return frame;
    }
    return -1;
  }
  std::size_t LoadsStarted(std::string_view key) const {
    std::size_t count = 0;
    for (const auto& record : Traced("sceneLoadStarted")) count += record["key"] == key ? 1 : 0;
    return count;
  }
};

TEST_F(SceneHandlerTest, LoadsTheSavedLevelsSceneAndReportsTheCataloguesRecord) {
  Larkspan::DataHelper::Data().level = 2;
  SceneHandler::LoadLevel();
  ASSERT_GT(FramesUntilActivated(), 0);
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(activated[0].get(), SceneHelper::SceneData()[1].get());
  EXPECT_EQ(ActiveSceneName(), "Scenes/B");
  EXPECT_EQ(Larkspan::Game::LevelData().SceneData().get(), SceneHelper::SceneData()[1].get());
  EXPECT_EQ(Traced("state").back()["state"], "Loaded");
}

TEST_F(SceneHandlerTest, OneLoadAtATime) {
  SceneHandler::LoadLevel(1);
  SceneHandler::LoadLevel(2);                   // same frame: ignored
  SceneHandler::LoadLevelWithLoadingScreen(3);  // ignored too
  Frames(2);
  SceneHandler::LoadLevel(3);  // still loading: ignored
  ASSERT_GT(FramesUntilActivated(), 0);
  Frames(10);
  EXPECT_EQ(activated.size(), 1u);
  EXPECT_EQ(LoadsStarted("Scenes/A"), 1u);
  EXPECT_EQ(LoadsStarted("Scenes/B") + LoadsStarted("Scenes/C") + LoadsStarted("Scenes/Loading"), 0u);
  // Once it is over, the next request runs.
  SceneHandler::LoadLevel(2);
  ASSERT_GT(FramesUntilActivated(), 0);
  EXPECT_EQ(ActiveSceneName(), "Scenes/B");
}

TEST_F(SceneHandlerTest, ARequestFromInsideTheEventIsIgnored) {
  SceneHandler::LevelLoadedAndActivated().Subscribe(this, [](Larkspan::SceneDataPtr) { SceneHandler::LoadLevel(3); });
  SceneHandler::LoadLevel(1);
  ASSERT_GT(FramesUntilActivated(), 0);
  Frames(30);
  EXPECT_EQ(LoadsStarted("Scenes/C"), 0u);
}

constexpr float kFrame = 1.0f / 60.0f;  // the fixture's step

struct Delay {
  float seconds;
  float timeScale;
  float minUnscaled;  // seconds of unscaled time before activation, at least
  float maxUnscaled;  // and at most
};
void PrintTo(const Delay& d, std::ostream* out) { *out << d.seconds << " s at time scale " << d.timeScale; }

class ActivationDelay : public SceneHandlerTest, public ::testing::WithParamInterface<Delay> {};

TEST_P(ActivationDelay, IsCountedInUnscaledTime) {
  const Delay d = GetParam();
  engine.time().SetTimeScale(d.timeScale);
  const double start = engine.time().unscaledTime();
  SceneHandler::LoadLevel(1, d.seconds);
  const int frames = FramesUntilActivated();
  ASSERT_GT(frames, 0) << "never activated";
  const double waited = engine.time().unscaledTime() - start;
  EXPECT_GE(waited, d.minUnscaled - 1e-4);
  EXPECT_LE(waited, d.maxUnscaled + 1e-4);
}

const char* const kDelayNames[] = {"None", "Negative", "OneSecond", "OneSecondFrozen", "OneSecondSlowed"};

// A scene of this test streams in 2 frames and activates 2 frames later. With a
// delay the activation comes no sooner than the delay, and at most 2 frames after.
INSTANTIATE_TEST_SUITE_P(Delays, ActivationDelay,
                         ::testing::Values(Delay{0, 1, 0, 4 * kFrame},
                                           Delay{-3, 1, 0, 4 * kFrame},  // negative counts as 0
                                           Delay{1, 1, 1, 1 + 2 * kFrame},
                                           Delay{1, 0, 1, 1 + 2 * kFrame},     // frozen game time
                                           Delay{1, 0.25f, 1, 1 + 2 * kFrame}  // slowed game time
                                           ),
                         [](const auto& info) { return std::string(kDelayNames[info.index]); });

TEST_F(SceneHandlerTest, TheLoadingScreenWithoutMinimumStartsAtHalfAndEndsWhenTheSceneIsReady) {
  SceneHandler::LoadLevelWithLoadingScreen(1, 0.0f, 0.0f);
  ASSERT_GT(FramesUntilActivated(), 0);
  const std::vector<int> values = ReportedProgress();
  ASSERT_FALSE(values.empty());
  EXPECT_GE(values.front(), 50);
  EXPECT_EQ(values.back(), 100);
  EXPECT_EQ(std::count(values.begin(), values.end(), 100), 1);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  // The loading screen came first, then the level replaced it.
  const auto opened = ActivatedScenes();
  ASSERT_GE(opened.size(), 2u);
  EXPECT_EQ(opened[opened.size() - 2], "Scenes/Loading");
  EXPECT_EQ(opened.back(), "Scenes/A");
}

TEST_F(SceneHandlerTest, TheLoadingScreenWithOneSecondRisesWithTheClockToOneHundred) {
  SceneHandler::LoadLevelWithLoadingScreen(1, 1.0f, 0.0f);
  // The fake clock stands still until the level is ready, then moves 0.25 s a frame.
  int frames = 0;
  while (activated.empty() && frames++ < 100) {
    const auto values = ReportedProgress();
    if (!values.empty() && values.back() >= 50) clock += 0.25;
    Frames(1);
  }
  ASSERT_EQ(activated.size(), 1u);
  std::vector<int> values = ReportedProgress();
  const auto ready = std::find(values.begin(), values.end(), 50);
  ASSERT_NE(ready, values.end());
  EXPECT_TRUE(std::all_of(values.begin(), ready, [](int v) { return v < 50; }));
  // Once ready: 50 plus the clock's half, and the pass on which 1 s has passed is the last.
  EXPECT_EQ(std::vector<int>(ready, values.end()), (std::vector<int>{50, 62, 75, 87, 100}));
}

TEST_F(SceneHandlerTest, ReportsReachTheLoadingScreenThroughThePostedWorkQueue) {
  std::vector<std::pair<std::int64_t, int>> delivered;
  auto onProgress = [&](engine::Progress<std::int32_t>&, std::int32_t v) {
    delivered.emplace_back(engine.time().frameCount(), v);
  };
  SceneHandler::LoadingProgress().ProgressChanged.Subscribe(this, onProgress);
  SceneHandler::LoadLevelWithLoadingScreen(1, 0.0f, 0.0f);
  ASSERT_GT(FramesUntilActivated(), 0);
  const auto reported = Traced("loadingProgress");
  ASSERT_EQ(delivered.size(), reported.size());
  for (std::size_t i = 0; i < reported.size(); ++i) {
    EXPECT_EQ(delivered[i].second, reported[i]["value"]);
    EXPECT_EQ(delivered[i].first, reported[i]["frame"].get<std::int64_t>() + 1);  // the next frame
  }
  SceneHandler::LoadingProgress().ProgressChanged.Unsubscribe(this, onProgress);
  EXPECT_TRUE(SceneHandler::LoadingProgress().ProgressChanged.Empty());
}

TEST_F(SceneHandlerTest, AnEmptyLoadingScreenKeyFailsBeforeAnySceneLoadsAndTheNextRequestRuns) {
  SceneHelper::DataContainer()->loadingScreen.clear();
  engine::LogCapture log;
  SceneHandler::LoadLevelWithLoadingScreen(1, 0.0f, 0.0f);
  Frames(10);
  EXPECT_TRUE(activated.empty());
  EXPECT_TRUE(Traced("sceneLoadStarted").empty());
  EXPECT_EQ(ActiveSceneName(), "First");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unhandled error: The loading screen key is absent or empty"));
  SceneHandler::LoadLevel(1);
  EXPECT_GT(FramesUntilActivated(), 0);
}

TEST_F(SceneHandlerTest, AFailedLoadLogsAndEndsSoThatALaterRequestRuns) {
  SceneHelper::DataContainer()->sceneData[0]->runtimeKey = "Scenes/Missing";
  for (const bool withScreen : {false, true}) {
    SCOPED_TRACE(withScreen ? "with loading screen" : "without");
    engine::LogCapture log;
    if (withScreen) {
      SceneHandler::LoadLevelWithLoadingScreen(1, 0.0f, 0.0f);
    } else {
      SceneHandler::LoadLevel(1);
    }
    EXPECT_EQ(FramesUntilActivated(30), -1);
    ASSERT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.Entries()[0].text.starts_with("Unhandled error: Scenes/Missing.json: no such file"))
        << log.Entries()[0].text;
  }
  SceneHandler::LoadLevel(2);
  EXPECT_GT(FramesUntilActivated(), 0);
  EXPECT_EQ(ActiveSceneName(), "Scenes/B");
}

TEST_F(SceneHandlerTest, AThrowingSubscriberEndsTheLoadAndLaterSubscribersMissTheEvent) {
  // The fixture's own subscriber was first; this one throws, the last one is skipped.
  SceneHandler::LevelLoadedAndActivated().Subscribe(
      this, [](Larkspan::SceneDataPtr) -> void { throw std::runtime_error("listener broke"); });
  int late = 0;
  SceneHandler::LevelLoadedAndActivated().Subscribe(&late, [&late](Larkspan::SceneDataPtr) { ++late; });
  engine::LogCapture log;
  SceneHandler::LoadLevel(1);
  ASSERT_GT(FramesUntilActivated(), 0);
  Frames(1);
  EXPECT_EQ(late, 0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unhandled error: listener broke"));
  SceneHandler::LoadLevel(2);
  Frames(10);
  EXPECT_EQ(ActiveSceneName(), "Scenes/B");
}

}  // namespace
