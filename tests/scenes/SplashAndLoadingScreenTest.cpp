// The splash's LoadNextLevel and the loading screen's bar and label.
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "engine/content/Timeline.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFormat.h"
#include "scenes/LoadingScreen.h"
#include "scenes/SceneHandler.h"
#include "scenes/SceneHelper.h"
#include "scenes/SplashTimeline.h"
#include "tests/scenes/SceneFlowFixture.h"

namespace {

using Larkspan::LoadingScreen;
using Larkspan::SceneHandler;
using Larkspan::SplashTimeline;
using testing_support::EngineFixture;
using testing_support::SceneFlowFixture;

// Steps a loading screen and a splash through engine frames and checks what they show and which
// scenes open. The first fixture builds a bar and a label by hand and feeds percentages into the
// shared LoadingProgress, which passes them to the enabled screen a frame later. The splash
// fixture starts the whole game on a one-level catalogue, and its tests read the activated scenes
// and the traced load records. A frame therefore has to pass between an action and its check.
class LoadingScreenTest : public EngineFixture {
 protected:
  LoadingScreenTest() {
    engine::Scene& scene = engine.world().CreateScene("Loading");
    screenObject = &scene.CreateObject("Screen");
    slider = &scene.CreateObject("Bar").AddComponent<engine::ui::Slider>();
    text = &scene.CreateObject("Label").AddComponent<engine::ui::Text>();
    screen = &screenObject->AddComponent<LoadingScreen>();
    screen->slider = slider;
    screen->text = text;
  }
  // Steps one frame after reporting, because delivery waits for the next frame; callers can check
  // the widgets at once.
  void Report(int value) {
    SceneHandler::LoadingProgress().Report(value);
    Frames(1);
  }
  engine::Object* screenObject;
  engine::ui::Slider* slider;
  engine::ui::Text* text;
  LoadingScreen* screen;
};

TEST_F(LoadingScreenTest, ShowsThePercentageAsABarAndALabel) {
  // The bar takes a fraction and the label the whole number: 57 gives 0.57 and "57%".
  const struct {
    int progress;
    float bar;
    const char* label;
  } cases[] = {{57, 0.57f, "Loading...57%"}, {0, 0.0f, "Loading...0%"}, {100, 1.0f, "Loading...100%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    Report(c.progress);
    EXPECT_FLOAT_EQ(slider->value, c.bar);
    EXPECT_EQ(text->text, c.label);
  }
  // The prefix is read at each report, and nothing is put between it and the number, so it carries
  // its own trailing space.
  screen->loadingText = "Wait ";
  Report(5);
  EXPECT_EQ(text->text, "Wait 5%");
}

TEST_F(LoadingScreenTest, AReportArrivesOnTheNextFrameOnly) {
  // Reports directly, since the fixture's Report would step the frame and hide the delay.
  SceneHandler::LoadingProgress().Report(40);
  EXPECT_EQ(text->text, "");
  Frames(1);
  EXPECT_EQ(text->text, "Loading...40%");
}

TEST_F(LoadingScreenTest, ADisabledScreenChangesNothingAndStaysSubscribedAtMostOnce) {
  Report(10);
  screen->SetEnabled(false);
  Report(90);
  EXPECT_EQ(text->text, "Loading...10%");
  EXPECT_TRUE(SceneHandler::LoadingProgress().ProgressChanged.Empty());
  for (int i = 0; i < 3; ++i) {
    screen->SetEnabled(true);
    screen->SetEnabled(false);
    // Activating an object that is already active must not subscribe its disabled screen.
    screenObject->SetActive(true);
  }
  screen->SetEnabled(true);
  EXPECT_EQ(SceneHandler::LoadingProgress().ProgressChanged.Count(), 1u);
  // A report made while enabled but delivered after disabling changes nothing.
  SceneHandler::LoadingProgress().Report(70);
  screen->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(text->text, "Loading...10%");
}

TEST_F(LoadingScreenTest, AScreenWithoutBarOrLabelStillShowsWhatItHas) {
  screen->slider = nullptr;
  Report(30);
  EXPECT_EQ(text->text, "Loading...30%");
  screen->text = nullptr;
  Report(31);  // nothing to show; no crash
  // The fixture still points at the bar the screen let go of, so 0 shows that neither 30 nor 31
  // reached it.
  EXPECT_FLOAT_EQ(slider->value, 0.0f);
}

TEST(TextFormat, FillsNumberedPlaceholders) {
  using engine::ui::FormatIndexed;
  EXPECT_EQ(FormatIndexed("{0}{1}%", {"Loading...", "57"}), "Loading...57%");
  EXPECT_EQ(FormatIndexed("{1}-{0}", {"a", "b"}), "b-a");
  // Doubled braces become single literal ones; an index without an argument, a non-numeric name
  // and a lone brace are copied unchanged.
  EXPECT_EQ(FormatIndexed("{{0}} {2} {x} {", {"a"}), "{0} {2} {x} {");
  EXPECT_EQ(FormatIndexed("{0}", {"{1}", "no"}), "{1}");  // arguments are not formats
}

class SplashTimelineTest : public SceneFlowFixture {
 protected:
  void SetUp() override {
    WriteCatalogue({{"Scenes/A", kDefault}});
    StartGame();
    Frames(3);
    ASSERT_TRUE(Larkspan::SceneHelper::Initialized());
    splash = &engine.world().activeScene()->CreateObject("Splash").AddComponent<SplashTimeline>();
  }
  // Stops as soon as any level has been activated, so it only measures the first load of a test.
  int FramesUntilActivated() {
    for (int frame = 1; frame <= 600; ++frame) {
      Frames(1);
      if (!activated.empty()) return frame;
    }
    return -1;
  }
  SplashTimeline* splash = nullptr;
};

TEST_F(SplashTimelineTest, WithoutTheLoadingScreenTheActivationDurationPlaysNoPart) {
  splash->loadLevelWithLoadingScreen = false;
  // At 60 frames a second, 3 s would be 180 frames, so the limit of 10 below shows that the
  // duration was not waited for.
  splash->sceneActivationDuration = 3;
  splash->LoadNextLevel();
  const int frames = FramesUntilActivated();
  ASSERT_GT(frames, 0);
  EXPECT_LT(frames, 10);  // far less than 3 s
  EXPECT_TRUE(ReportedProgress().empty());
  for (const auto& key : ActivatedScenes()) EXPECT_NE(key, "Scenes/Loading");
}

TEST_F(SplashTimelineTest, WithTheLoadingScreenAndNoDurationsTheScreenShowsFromHalf) {
  splash->loadLevelWithLoadingScreen = true;
  splash->LoadNextLevel();
  splash = nullptr;  // closed with the splash scene
  ASSERT_GT(FramesUntilActivated(), 0);
  const auto values = ReportedProgress();
  ASSERT_FALSE(values.empty());
  EXPECT_GE(values.front(), 50);
  // Entry 0 is the scene the game started in, so the loading screen comes second.
  EXPECT_EQ(ActivatedScenes().at(1), "Scenes/Loading");
  EXPECT_EQ(ActiveSceneName(), "Scenes/A");
}

TEST_F(SplashTimelineTest, ASecondCallWhileLoadingHasNoEffect) {
  splash->LoadNextLevel();
  splash->LoadNextLevel();
  ASSERT_GT(FramesUntilActivated(), 0);
  // Gives a second load, had one been queued, time to activate.
  Frames(30);
  EXPECT_EQ(activated.size(), 1u);
}

TEST_F(SplashTimelineTest, ATimelineCallsLoadNextLevelByNameWhenTheSplashHasPlayed) {
  engine::Object& director = engine.world().activeScene()->CreateObject("Director");
  engine::Timeline& timeline = director.AddComponent<engine::Timeline>();
  timeline.duration = 0.5f;
  timeline.receiver = splash;
  // The method is found by its text name, so renaming LoadNextLevel breaks this without a compile
  // error.
  timeline.method = "LoadNextLevel";
  // 25 frames are about 0.42 s, short of the 0.5 s duration; the ten below bring it to about 0.58
  // s.
  Frames(25);
  EXPECT_FALSE(timeline.fired());
  EXPECT_TRUE(Traced("sceneLoadStarted").empty());
  Frames(10);
  EXPECT_FALSE(Traced("sceneLoadStarted").empty());
}

}  // namespace
