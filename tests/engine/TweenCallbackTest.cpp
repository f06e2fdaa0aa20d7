// Completion and kill callbacks, kept tweens, killing everything, and callbacks
// that kill or create tweens while the tweens update.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TweenTestSupport.h"

namespace tween_tests {
namespace {

using TweenCallbacks = TweenTest;

float X(Object& o) { return o.transform().localPosition().x; }

// How a tween's life ends, and which callbacks that runs.
struct EndCase {
  const char* name;
  void (*end)(TweenTest& test, TweenHandle& h);  // after 0.5 s of a 1 s tween with 0.25 s delay
  const char* calls;                             // the callbacks, in order
  float x;                                       // where the target is left
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class TweenEnding : public TweenTest, public testing::WithParamInterface<EndCase> {
 public:
  using TweenTest::Step;
};

TEST_P(TweenEnding, RunsTheRightCallbacksExactlyOnce) {
  const EndCase& c = GetParam();
  Object& node = Make();
  std::string calls;
  TweenHandle h = tween::MoveLocalX(node.transform(), 1, 1)
                      .SetEase(Ease::Linear)
                      .SetDelay(0.25f)
                      .OnComplete([&] { calls += "complete "; })
                      .OnKill([&] { calls += "kill "; });
  Step(0.25f, 3);  // half way
  c.end(*this, h);
  Step(0.25f, 8);
  h.Kill();  // a dead handle does nothing
  tween::KillAll();
  EXPECT_EQ(calls, c.calls);
  EXPECT_FLOAT_EQ(X(node), c.x);
  EXPECT_FALSE(h.IsActive());
}

const EndCase kEndings[] = {
    {"RunsToItsEnd", [](TweenTest&, TweenHandle&) {}, "complete kill ", 1},
    {"KilledMidway", [](TweenTest&, TweenHandle& h) { h.Kill(); }, "kill ", 0.5f},
    {"CompletedMidway", [](TweenTest&, TweenHandle& h) { h.Complete(); }, "complete kill ", 1},
    {"AllKilledMidway", [](TweenTest&, TweenHandle&) { tween::KillAll(); }, "kill ", 0.5f},
    {"KilledTwice",
     [](TweenTest&, TweenHandle& h) {
       TweenHandle copy = h;
       h.Kill();
       copy.Kill();
       copy.Complete();
     },
     "kill ", 0.5f},
};

INSTANTIATE_TEST_SUITE_P(Ways, TweenEnding, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenCallbacks, KillingATweenThatHasNotStartedRunsItsKillCallback) {
  // A later call kills the previous call's tween in the same frame; its kill
  // callback writes the final value at once.
  Object& holder = Make();
  float y = 2.7f;
  TweenHandle first = tween::MoveLocalY(holder.transform(), 2.4f, 0.25f).OnKill([&] { y = 2.4f; });
  TweenHandle delayed = tween::MoveLocalY(holder.transform(), 2.1f, 0.25f).SetDelay(1).OnKill([&] { y = 2.1f; });
  first.Kill();
  EXPECT_FLOAT_EQ(y, 2.4f);
  Step(0.5f);
  delayed.Kill();  // still in its delay
  EXPECT_FLOAT_EQ(y, 2.1f);
  EXPECT_FLOAT_EQ(holder.transform().localPosition().y, 0);  // neither ever moved it
}

TEST_F(TweenCallbacks, CompleteBeforeTheStartReadsTheStartThenJumpsToTheEnd) {
  Object& node = Make();
  node.transform().SetLocalPosition({3, 0, 0});
  int starts = 0;
  TweenHandle h = tween::MoveLocalX(node.transform(), 2, 1).SetRelative().SetDelay(5).OnStart([&] { ++starts; });
  h.Complete();
  EXPECT_FLOAT_EQ(X(node), 5);
  EXPECT_EQ(starts, 1);
}

TEST_F(TweenCallbacks, AKeptTweenCompletesWithoutDyingAndDiesOnlyWhenKilled) {
  Object& node = Make();
  int completions = 0;
  int kills = 0;
  TweenHandle h = tween::MoveLocalX(node.transform(), 1, 1)
                      .SetEase(Ease::Linear)
                      .SetAutoKill(false)
                      .OnComplete([&] { ++completions; })
                      .OnKill([&] { ++kills; });
  Step(0.5f, 2);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(kills, 0);
  EXPECT_TRUE(h.IsActive());
  EXPECT_TRUE(h.IsComplete());
  EXPECT_FALSE(h.IsPlaying());
  h.Play();  // a complete tween stays where it is
  Step(0.5f);
  EXPECT_TRUE(h.IsComplete());

  h.Restart();
  EXPECT_FLOAT_EQ(X(node), 0);
  EXPECT_TRUE(h.IsPlaying());
  Step(0.5f, 2);
  EXPECT_EQ(completions, 2);
  h.Complete();  // already complete: nothing more
  EXPECT_EQ(completions, 2);

  tween::KillAll();  // kept tweens are killed too
  EXPECT_EQ(kills, 1);
  EXPECT_FALSE(h.IsActive());
  h.Restart();
  EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenCallbacks, KillAllKillsEveryTweenOnceAndSparesThoseItsCallbacksStart) {
  Object& node = Make();
  std::vector<std::string> calls;
  TweenHandle later;
  tween::MoveLocalX(node.transform(), 1, 1).OnKill([&] { calls.emplace_back("a"); });
  tween::MoveLocalY(node.transform(), 1, 1).SetPaused().OnKill([&] {
    calls.emplace_back("b");
    // A reward still in flight: its kill step starts a count-up.
    later = tween::MoveLocalZ(node.transform(), 1, 1).SetEase(Ease::Linear).OnKill([&] { calls.emplace_back("c"); });
  });
  Step(0.5f);
  tween::KillAll();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(engine.tweens().AliveCount(), 1u);
  EXPECT_TRUE(later.IsPlaying());
  Step(0.5f, 2);
  EXPECT_FLOAT_EQ(node.transform().localPosition().z, 1);
  EXPECT_EQ(calls.back(), "c");
}

TEST_F(TweenCallbacks, CallbacksMayKillAndCreateTweensDuringTheUpdate) {
  Object& node = Make();
  TweenHandle victim;
  TweenHandle spawned;
  int victimKills = 0;
  int updates = 0;
  tween::MoveLocalX(node.transform(), 1, 1).OnUpdate([&] {
    ++updates;
    victim.Kill();  // a tween later in this frame's list
    if (!spawned.IsActive()) spawned = tween::MoveLocalZ(node.transform(), 1, 1).SetEase(Ease::Linear);
  });
  victim = tween::MoveLocalY(node.transform(), 1, 1).OnKill([&] { ++victimKills; });
  Step(0.25f);
  EXPECT_EQ(victimKills, 1);
  EXPECT_FLOAT_EQ(node.transform().localPosition().y, 0);  // killed before its turn
  EXPECT_FLOAT_EQ(node.transform().localPosition().z, 0);  // new tweens wait for the next frame
  Step(0.25f);
  EXPECT_FLOAT_EQ(node.transform().localPosition().z, 0.25f);
  EXPECT_EQ(updates, 2);
}

TEST_F(TweenCallbacks, ATweenMayKillOrRestartItselfFromItsOwnCallbacks) {
  Object& node = Make();
  int kills = 0;
  TweenHandle self;
  self = tween::MoveLocalX(node.transform(), 1, 1).SetEase(Ease::Linear).OnUpdate([&] { self.Kill(); }).OnKill([&] {
    ++kills;
    self.Kill();
  });
  Step(0.25f, 4);
  EXPECT_EQ(kills, 1);
  EXPECT_FLOAT_EQ(X(node), 0.25f);

  // A kept tween that replays itself on completion, three times in all.
  Object& other = Make("other");
  int plays = 0;
  TweenHandle replay;
  replay = tween::MoveLocalX(other.transform(), 1, 0.5f).SetAutoKill(false).OnComplete([&] {
    if (++plays < 3) replay.Restart();
  });
  Step(0.25f, 12);
  EXPECT_EQ(plays, 3);
  EXPECT_TRUE(replay.IsComplete());
}

TEST_F(TweenCallbacks, ChainsOfTweensKillingAndStartingEachOtherStaySound) {
  Object& node = Make();
  std::vector<TweenHandle> handles;
  int kills = 0;
  int started = 0;
  std::function<void()> spawn = [&] {
    ++started;
    const std::size_t index = handles.size();
    handles.push_back(tween::MoveLocalX(node.transform(), 1, 0.5f)
                          .OnUpdate([&, index] {
                            if (index + 1 < handles.size()) handles[index + 1].Kill();
                            if (started < 200) spawn();
                          })
                          .OnKill([&] { ++kills; }));
  };
  for (int i = 0; i < 10; ++i) spawn();
  Step(0.125f, 40);
  tween::KillAll();
  EXPECT_EQ(kills, started);
  EXPECT_EQ(engine.tweens().AliveCount(), 0u);
}

TEST_F(TweenCallbacks, PauseAndPlayHoldAndResumeTheClock) {
  Object& node = Make();
  TweenHandle h = tween::MoveLocalX(node.transform(), 1, 1).SetEase(Ease::Linear).SetPaused();
  EXPECT_FALSE(h.IsPlaying());
  Step(0.25f, 2);
  EXPECT_FLOAT_EQ(X(node), 0);
  h.Play();
  Step(0.25f);
  h.Pause();
  Step(0.25f, 4);
  EXPECT_FLOAT_EQ(X(node), 0.25f);
  h.Play();
  Step(0.25f, 3);
  EXPECT_FLOAT_EQ(X(node), 1);
}

}  // namespace
}  // namespace tween_tests
