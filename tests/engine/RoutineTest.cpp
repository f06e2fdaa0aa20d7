/*
 * Runs coroutine tasks on the engine's frame loop and checks when they resume, how they pass on
 * results and errors, and what ends them. A task runs inside StartRoutine or Spawn up to its first
 * real wait; after that each Frames call resumes those whose wait is over. Routines started on a
 * behaviour also end when its object is hidden or destroyed, while spawned tasks have no such
 * host. Calls delayed by name go through the method table of the behaviour and follow the same
 * frames. Most tests count frames or passes, so the order of starting matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/base/Log.h"
#include "engine/time/Task.h"
#include "engine/scene/World.h"
#include "tests/support/EngineFixture.h"

namespace {

using ::testing::ElementsAre;

class RoutineTest : public testing_support::EngineFixture {
 protected:
  std::int64_t frame() { return engine.time().frameCount(); }
};

struct Host : engine::Behaviour {};

TEST_F(RoutineTest, WaitsResumeOnTheFrameTheirTimeIsUp) {
  auto& host = engine.world().CreateObject("host").AddComponent<Host>();
  std::vector<std::int64_t> frames;
  // A coroutine lambda reaches its captures through the lambda object, so it has to stay a named
  // local that outlives the frames run below; calling a temporary lambda would leave the captures
  // dangling after the first wait.
  auto routine = [&]() -> engine::Task<> {
    co_await engine::NextFrame{};
    frames.push_back(frame());
    co_await engine::WaitSeconds{0.1f};  // six frames of 1/60 s
    frames.push_back(frame());
    co_await engine::WaitSeconds{0};  // no wait at all
    frames.push_back(frame());
  };
  host.StartRoutine(routine());
  Frames(20);
  // Frame 1 ends the first wait and 1 + 6 = 7 the second; the wait of zero goes straight on, so 7
  // comes twice.
  EXPECT_THAT(frames, ElementsAre(1, 7, 7));
}

TEST_F(RoutineTest, GameTimeWaitsFollowTheTimeScaleAndUnscaledOnesDoNot) {
  engine.time().SetTimeScale(0.5f);
  std::int64_t gameDone = 0;
  std::int64_t unscaledDone = 0;
  auto wait = [&](bool scaled, std::int64_t& out) -> engine::Task<> {
    if (scaled) {
      co_await engine::WaitSeconds{1};
    } else {
      co_await engine::WaitUnscaledSeconds{1};
    }
    out = frame();
  };
  engine.Spawn(wait(true, gameDone));
  engine.Spawn(wait(false, unscaledDone));
  // At half speed one game second takes 120 frames and an unscaled one 60, so 130 frames finish
  // both. The tolerance of one frame below allows for rounding in the summed times.
  Frames(130, 1.0f / 60.0f);
  EXPECT_NEAR(static_cast<double>(unscaledDone), 60, 1);
  EXPECT_NEAR(static_cast<double>(gameDone), 120, 1);
}

TEST_F(RoutineTest, ConditionsAreTestedOncePerFrameAndNotAtAllWhenAlreadyTrue) {
  int tests = 0;
  bool open = false;
  bool passed = false;
  auto task = [&]() -> engine::Task<> {
    co_await engine::WaitUntil{[&] {
      ++tests;
      return open;
    }};
    passed = true;
  };
  engine.Spawn(task());
  EXPECT_EQ(tests, 1);  // tested once when the wait begins
  Frames(3);
  // One test at the start and one in each of three frames.
  EXPECT_EQ(tests, 4);
  open = true;
  Frames(1);
  EXPECT_TRUE(passed);

  bool immediate = false;
  auto ready = [&]() -> engine::Task<> {
    co_await engine::WaitUntil{[] { return true; }};
    immediate = true;
  };
  engine.Spawn(ready());
  // No frame has run: a condition that already holds does not suspend, so the task ends inside
  // Spawn.
  EXPECT_TRUE(immediate);
}

TEST_F(RoutineTest, TasksAwaitTasksAndGetTheirResults) {
  auto child = [](int x) -> engine::Task<int> {
    co_await engine::NextFrame{};
    co_return x * 2;
  };
  int result = 0;
  auto parent = [&]() -> engine::Task<> {
    const int a = co_await child(3);
    const int b = co_await child(a);
    result = a + b;
  };
  auto handle = engine.Spawn(parent());
  EXPECT_FALSE(handle.IsDone());
  // Each child waits one frame, and the parent goes on in the frame its child finishes, so two
  // frames are enough: 3 gives 6, 6 gives 12, and the sum is 18.
  Frames(2);
  EXPECT_EQ(result, 18);
  EXPECT_TRUE(handle.IsDone());
  EXPECT_FALSE(handle.Failed());
}

TEST_F(RoutineTest, AnEscapingErrorEndsTheTaskAndIsLoggedOnce) {
  engine::LogCapture log;
  auto failing = []() -> engine::Task<int> {
    co_await engine::NextFrame{};
    throw std::runtime_error("catalogue missing");
  };
  bool caught = false;
  bool afterwards = false;
  auto catches = [&]() -> engine::Task<> {
    try {
      (void)co_await failing();
    } catch (const std::runtime_error&) {
      caught = true;
    }
  };
  auto escapes = [&]() -> engine::Task<> {
    (void)co_await failing();
    afterwards = true;
  };
  engine.Spawn(catches());
  auto handle = engine.Spawn(escapes());
  Frames(3);
  EXPECT_TRUE(caught) << "an awaited task's error reaches its awaiter";
  EXPECT_FALSE(afterwards);
  EXPECT_TRUE(handle.Failed());
  // A single entry proves two things: the error that was caught is not logged, and the one that
  // escaped is logged once although it passed through both child and parent.
  EXPECT_THAT(log.Entries(),
              ElementsAre(engine::LogEntry{engine::LogLevel::Error, "Unhandled error: catalogue missing"}));
}

TEST_F(RoutineTest, ARoutineStopsWhenItsObjectIsHiddenOrDestroyed) {
  engine::Object& a = engine.world().CreateObject("a");
  engine::Object& b = engine.world().CreateObject("b");
  int ticksA = 0;
  int ticksB = 0;
  auto ticking = [](int& ticks) -> engine::Task<> {
    for (;;) {
      ++ticks;
      co_await engine::NextFrame{};
    }
  };
  auto routineA = a.AddComponent<Host>().StartRoutine(ticking(ticksA));
  auto routineB = b.AddComponent<Host>().StartRoutine(ticking(ticksB));
  Frames(2);
  // The first tick comes inside StartRoutine, the other two from the frames.
  EXPECT_EQ(ticksA, 3);
  // Hiding stops a's routine before the next frame, so it stays at 3. Destruction takes effect at
  // the end of the frame, so b gets one more tick.
  a.SetActive(false);
  engine.world().Destroy(b);
  Frames(3);
  EXPECT_EQ(ticksA, 3);
  EXPECT_EQ(ticksB, 4) << "b ran in the frame of its destruction";
  EXPECT_TRUE(routineA.IsDone());
  EXPECT_TRUE(routineB.IsDone());

  a.SetActive(true);
  Frames(2);
  EXPECT_EQ(ticksA, 3) << "showing the object again does not revive the routine";
}

TEST_F(RoutineTest, StartingOnAHiddenObjectIsAnError) {
  engine::Object& a = engine.world().CreateObject("a");
  auto& host = a.AddComponent<Host>();
  a.SetActive(false);
  engine::LogCapture log;
  bool ran = false;
  auto routine = [&]() -> engine::Task<> {
    ran = true;
    co_return;
  };
  // The caller still gets a handle, already done. The body never begins, since making the task
  // does not run it.
  EXPECT_TRUE(host.StartRoutine(routine()).IsDone());
  EXPECT_FALSE(ran);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndOthersWhileRunning) {
  auto& host = engine.world().CreateObject("host").AddComponent<Host>();
  int after = 0;
  engine::FiberHandle other;
  auto looping = [&]() -> engine::Task<> {
    for (;;) {
      co_await engine::NextFrame{};
      ++after;
    }
  };
  auto stopper = [&]() -> engine::Task<> {
    co_await engine::NextFrame{};
    // Stops the calling routine as well: it goes on to its next co_await and is not resumed from
    // there.
    host.StopAllRoutines();
    co_await engine::NextFrame{};
    ++after;  // never reached
  };
  // The stopper is started first and therefore resumed first; the other way round the looping
  // routine would count once before being stopped.
  host.StartRoutine(stopper());
  other = host.StartRoutine(looping());
  Frames(4);
  EXPECT_EQ(after, 0) << "the looping routine came after the stopper in the first pass";
  EXPECT_TRUE(other.IsDone());
  EXPECT_EQ(engine.routines().ActiveCount(), 0u);
}

// A behaviour answering one name for delayed calls.
struct Caller : engine::Behaviour {
  // Has to be set before a delayed call comes due, as Ping writes through it unchecked.
  std::vector<std::string>* calls = nullptr;
  void Ping() { calls->push_back("Ping@" + std::to_string(object().world().engine().time().frameCount())); }
  const engine::MethodTable& Methods() const override {
    // Built on first use and shared by all Callers; the string is the name that CallLater looks
    // for.
    static const auto table = engine::MethodTable::Of<Caller>({{"Ping", &Caller::Ping}});
    return table;
  }
  // Appears in the error for an unknown method, which a test compares.
  std::string_view TypeName() const override { return "Caller"; }
};

TEST_F(RoutineTest, DelayedCallsByNameRunAfterTheirDelayInOrder) {
  std::vector<std::string> calls;
  auto& caller = engine.world().CreateObject("c").AddComponent<Caller>();
  caller.calls = &calls;
  caller.CallLater("Ping", 0.05f);  // 3 frames
  // Queued second but due first, so it runs first. A delay of zero still waits for the next frame
  // instead of calling at once.
  caller.CallLater("Ping", 0);
  Frames(5);
  EXPECT_THAT(calls, ElementsAre("Ping@1", "Ping@3"));

  engine::LogCapture log;
  // An unknown name is reported as a logged error, not thrown to the caller.
  caller.CallLater("Pong", 0);
  Frames(1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No method named \"Pong\" on Caller"));
}

TEST_F(RoutineTest, DelayedCallsDieWithTheirBehaviour) {
  std::vector<std::string> calls;
  engine::Object& o = engine.world().CreateObject("c");
  auto& caller = o.AddComponent<Caller>();
  caller.calls = &calls;
  caller.CallLater("Ping", 0.1f);
  engine.world().Destroy(o);
  // The call was due after 6 frames, so 10 would have shown it. From here on caller is gone and
  // must not be used.
  Frames(10);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
