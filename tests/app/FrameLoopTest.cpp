// The frames of a front-end with a real clock, on a session that is never booted: an
// empty world, a clock the test sets, and a surface that records what it is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frontend/FrameLoop.h"
#include "app/frontend/GameSession.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::PointerPhase;
using ledgerdash::FrameLoop;
using ledgerdash::GameSession;

// A step a binary fraction can hold, so that clock readings add up exactly.
constexpr double kStep = 1.0 / 64.0;

struct RecordingSurface : ledgerdash::Surface {
  engine::Screen size{300, 500};
  int fits = 0;
  std::vector<engine::Screen> drawn;

  engine::Screen Fit() override {
    ++fits;
    return size;
  }
  void Draw(const engine::World& /*world*/, engine::Screen at) override { drawn.push_back(at); }
};

class FrameLoopTest : public ::testing::Test {
 protected:
  [[nodiscard]] int steps() { return static_cast<int>(session.engine().time().frameCount()); }
  [[nodiscard]] const engine::Pointer* Finger(int id) { return session.engine().input().Find(id); }

  testing_support::TempFolder data;
  GameSession session{{.contentFolder = std::filesystem::path(LEDGER_SOURCE_DIR) / "content",
                       .dataFolder = data.path(),
                       .step = static_cast<float>(kStep)}};
  RecordingSurface surface;
  FrameLoop loop{session, surface};
};

TEST_F(FrameLoopTest, PaysTheClockInWholeStepsAndCatchesUpAStallOnlySoFar) {
  struct Case {
    double now;
    int steps;  // taken by this frame
  };
  const Case cases[] = {
      {0, 0},
      {3 * kStep, 3},
      {3.5 * kStep, 0},  // half a step is carried
      {4 * kStep, 1},
      {4 * kStep, 0},
      {2 * kStep, 0},  // a clock that went back owes nothing
      {10.0, static_cast<int>(engine::FramePacer::kMaxCatchUpSeconds / kStep)},
  };
  loop.Start(0);
  int total = 0;
  for (const Case& c : cases) {
    loop.Frame(c.now);
    total += c.steps;
    EXPECT_EQ(steps(), total) << "at " << c.now;
  }
  // Every frame is drawn, stepped or not.
  EXPECT_EQ(surface.drawn.size(), std::size(cases));
}

TEST_F(FrameLoopTest, ReportsReachTheNextStepInOrderBeforeItsHook) {
  std::vector<std::string> order;
  loop.onReport = [&](const engine::PointerEvent& e) {
    order.push_back("report " + std::to_string(e.id) + " at step " + std::to_string(steps()));
  };
  loop.beforeStep = [&] { order.push_back("step " + std::to_string(steps())); };
  loop.Start(0);
  loop.Report({PointerPhase::Down, 2, {10, 20}});
  loop.Report({PointerPhase::Down, 0, {30, 40}});
  loop.Report({PointerPhase::Move, 2, {15, 25}});
  // No step is owed yet: the reports wait.
  loop.Frame(0.5 * kStep);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(Finger(2), nullptr);

  loop.Frame(2 * kStep);
  const std::vector<std::string> expected = {"report 2 at step 0", "report 0 at step 0", "report 2 at step 0", "step 0",
                                             "step 1"};
  EXPECT_EQ(order, expected);
  ASSERT_NE(Finger(2), nullptr);
  EXPECT_EQ(Finger(2)->position, engine::Vec2(15, 25));
  ASSERT_NE(Finger(0), nullptr);
  EXPECT_EQ(Finger(0)->position, engine::Vec2(30, 40));

  // Each report is fed once.
  order.clear();
  loop.Report({PointerPhase::Up, 2, {16, 26}});
  loop.Frame(3 * kStep);
  EXPECT_EQ(order, (std::vector<std::string>{"report 2 at step 2", "step 2"}));
  ASSERT_NE(Finger(2), nullptr);
  EXPECT_TRUE(Finger(2)->releasedThisFrame);
  EXPECT_EQ(Finger(2)->position, engine::Vec2(16, 26));
  ASSERT_NE(Finger(0), nullptr);
  EXPECT_FALSE(Finger(0)->releasedThisFrame);
}

TEST_F(FrameLoopTest, APausedGameNeitherStepsNorDrawsNorCatchesUp) {
  loop.Start(0);
  loop.Frame(kStep);
  ASSERT_EQ(steps(), 1);
  const int fits = surface.fits;

  loop.Pause();
  EXPECT_TRUE(loop.paused());
  loop.Report({PointerPhase::Down, 1, {5, 5}});
  loop.Frame(2 * kStep);
  loop.Frame(60.0);
  EXPECT_EQ(steps(), 1);
  EXPECT_EQ(surface.fits, fits);
  EXPECT_EQ(surface.drawn.size(), 1u);

  // The time away is not owed; the report made meanwhile goes to the next step.
  loop.Resume(100.0);
  EXPECT_FALSE(loop.paused());
  loop.Frame(100.0 + kStep);
  EXPECT_EQ(steps(), 2);
  ASSERT_NE(Finger(1), nullptr);
  EXPECT_EQ(surface.drawn.size(), 2u);
}

TEST_F(FrameLoopTest, TheScreenFollowsTheSurfaceAndAnEmptySurfaceIsNotDrawn) {
  engine::Engine& engine = session.engine();
  surface.size = {0, 0};
  loop.FitScreen();
  EXPECT_EQ(engine.screen().width, 1);
  EXPECT_EQ(engine.screen().height, 1);

  surface.size = {1170, 2532};
  loop.Start(0);
  loop.Frame(kStep);
  EXPECT_EQ(engine.screen().width, 1170);
  EXPECT_EQ(engine.screen().height, 2532);
  ASSERT_EQ(surface.drawn.size(), 1u);
  EXPECT_EQ(surface.drawn[0].width, 1170);

  // A minimised window: the world goes on at the last size, undrawn.
  surface.size = {2532, 0};
  loop.Frame(2 * kStep);
  EXPECT_EQ(steps(), 2);
  EXPECT_EQ(engine.screen().width, 1170);
  EXPECT_EQ(surface.drawn.size(), 1u);
}

}  // namespace
