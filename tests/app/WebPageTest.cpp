// The web page's view of the game and its autopilot, played headless on the shipped
// content the way the page plays it: the autopilot is handed each step, and taps go
// where the probe says the buttons are.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/web/AutopilotDriver.h"
#include "app/web/PageProbe.h"
#include "tests/support/EngineFixture.h"

namespace {

using ledgerdash::AutopilotDriver;
using ledgerdash::GameSession;
using ledgerdash::PageProbe;

const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";
// 18000 steps. A level that never ends makes StepUntil return false at this bound instead of
// hanging the test.
constexpr int kMaxFrames = 60 * 300;

class WebPageTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests can count on a loaded level.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(session.Boot(error)) << error;
    ASSERT_TRUE(session.RunUntilLevelLoaded(60 * 60));
  }

  void Drive(const std::string& autopilot) {
    // Replaces any driver already there. Until Drive is called there is none, and Step() moves the
    // game without an autopilot.
    driver = std::make_unique<AutopilotDriver>(session.engine(), ledgerdash::MakeAutopilot(autopilot), session.step());
  }

  // One step, as the page steps: the autopilot first.
  void Step() {
    if (driver) driver->BeforeStep();
    session.Step();
  }

  // Steps until `done` holds; whether it did within `frames`.
  template <class Done>
  bool StepUntil(Done done, int frames = kMaxFrames) {
    // The condition is tested before each step and once more after the last one. If it already
    // holds, no step is taken; with `frames` at 10 it is tested up to 11 times.
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // The result points into `state`, so the caller must keep that Json alive and unchanged while
  // using it. A temporary will do only for a null check within the same expression.
  [[nodiscard]] const engine::Json* Button(const engine::Json& state, const std::string& method) const {
    for (const engine::Json& b : state["buttons"]) {
      if (b["method"] == method) return &b;
    }
    return nullptr;
  }

  // A finger (not the autopilot's) taps the middle of the button the probe lists.
  bool Tap(const std::string& method) {
    // Read anew for each tap, so the position is where the button is now.
    const engine::Json state = probe.Read();
    const engine::Json* b = Button(state, method);
    if (!b) return false;
    // The probe gives a corner and a size: x 100 with width 200 is tapped at x 200.
    const engine::Vec2 at((*b)["x"].get<float>() + (*b)["width"].get<float>() / 2,
                          (*b)["y"].get<float>() + (*b)["height"].get<float>() / 2);
    // Finger 7 keeps clear of finger 0, the one the autopilot steers with. The step between press
    // and release lets the game see the finger down before it is lifted.
    session.engine().input().Press(7, at);
    Step();
    session.engine().input().Release(7, at);
    Step();
    return true;
  }

  testing_support::TempFolder data;
  GameSession session{{.contentFolder = kContent, .dataFolder = data.path()}};
  PageProbe probe{session.engine()};
  std::unique_ptr<AutopilotDriver> driver;
};

TEST_F(WebPageTest, TheProbeFollowsALevelFromTheTapToStartToTheEndScreen) {
  Drive("seek-money");
  ASSERT_TRUE(StepUntil([&] { return Button(probe.Read(), "TappedToStart") != nullptr; }, 60 * 10));
  engine::Json state = probe.Read();
  EXPECT_EQ(state["state"], "Loaded");
  EXPECT_EQ(state["levelNo"], 1);
  EXPECT_FALSE(state["scene"].get<std::string>().empty());
  EXPECT_FALSE(state["endScreen"].get<bool>());
  ASSERT_TRUE(state["runnerX"].is_number());
  EXPECT_NEAR(state["runnerX"].get<float>(), 0.0f, 1e-3f);
  const engine::Json& start = *Button(state, "TappedToStart");
  EXPECT_GT(start["width"].get<float>(), 0);
  EXPECT_GT(start["height"].get<float>(), 0);
  EXPECT_EQ(state["screen"], engine::Json::array({1080, 1920}));

  ASSERT_TRUE(Tap("TappedToStart"));
  EXPECT_EQ(probe.Read()["state"], "Started");

  float widest = 0;
  ASSERT_TRUE(StepUntil([&] {
    const engine::Json s = probe.Read();
    if (s["runnerX"].is_number()) widest = std::max(widest, std::abs(s["runnerX"].get<float>()));
    return s["state"] == "Ended";
  }));
  EXPECT_GT(widest, 0.1f) << "the autopilot never steered";
  state = probe.Read();
  EXPECT_EQ(state["result"], "Win");
  EXPECT_EQ(state["ending"], "success");
  EXPECT_EQ(state["levelNo"], 2) << "the won level is saved as the next one";

  ASSERT_TRUE(StepUntil(
      [&] {
        const engine::Json s = probe.Read();
        return s["endScreen"].get<bool>() && Button(s, "NextButtonTapped");
      },
      60 * 10));
}

TEST_F(WebPageTest, TheAutopilotWaitsForTheTapAndLiftsItsFingerAtTheEnd) {
  Drive("right");
  // Gives the autopilot 120 turns in which it could wrongly start to steer.
  for (int i = 0; i < 120; ++i) Step();
  EXPECT_EQ(probe.Read()["state"], "Loaded");
  EXPECT_EQ(session.engine().input().Find(0), nullptr) << "no steering before the tap to start";

  ASSERT_TRUE(Tap("TappedToStart"));
  ASSERT_TRUE(StepUntil([&] { return session.engine().input().Find(0) != nullptr; }, 10));
  // Keeps the sign, unlike a distance from the centre: a runner that went left would leave this at
  // 0.
  float rightmost = 0;
  ASSERT_TRUE(StepUntil([&] {
    const engine::Json s = probe.Read();
    if (s["runnerX"].is_number()) rightmost = std::max(rightmost, s["runnerX"].get<float>());
    return s["state"] == "Ended";
  }));
  EXPECT_GT(rightmost, 0.5f) << "steered right";
  // The level ended during the last step, after the driver had taken its turn for it. The driver
  // can first see the end on the next step, so the finger is checked only after further steps.
  Step();
  Step();
  EXPECT_EQ(session.engine().input().Find(0), nullptr) << "the steering finger is lifted once the level is over";
}

}  // namespace
