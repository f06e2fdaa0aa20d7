// Sequences, and rewinding and restarting tweens kept after completion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TweenTestSupport.h"
#include "engine/base/Log.h"

namespace tween_tests {
namespace {

using TweenSequences = TweenTest;

float SX(Object& o) { return o.transform().localScale().x; }
float X(Object& o) { return o.transform().localPosition().x; }

// The first tween fills 0 to 0.5 s, the delay of the second 0.5 to 2.5 s, and its shrinking 2.5 to
// 3 s. A delay inside a sequence thus takes up time on the timeline, and the start callback waits
// until it is over.
TEST_F(TweenSequences, PopInHoldAndPopOutFollowTheTimeline) {
  // Pop in over 0.5 s, then after a 2 s delay shrink over 0.5 s: 3 s in all.
  Object& picture = Make();
  picture.transform().SetLocalScale(Vec3(0));
  std::string calls;
  SequenceHandle seq =
      tween::Sequence()
          .Append(tween::Scale(picture.transform(), 1, 0.5f).SetEase(Ease::Linear).OnComplete([&] { calls += "in "; }))
          .Append(tween::Scale(picture.transform(), 0, 0.5f).SetDelay(2).SetEase(Ease::Linear).OnStart([&] {
            calls += "hold-over ";
          }))
          .OnComplete([&] { calls += "done "; })
          .OnKill([&] { calls += "killed "; });
  Step(0.25f);
  EXPECT_FLOAT_EQ(SX(picture), 0.5f);
  Step(0.25f);
  EXPECT_FLOAT_EQ(SX(picture), 1);
  EXPECT_EQ(calls, "in ");
  Step(0.5f, 4);  // 2.5 s: the hold ends
  EXPECT_FLOAT_EQ(SX(picture), 1);
  EXPECT_EQ(calls, "in hold-over ");
  Step(0.25f);
  EXPECT_FLOAT_EQ(SX(picture), 0.5f);
  EXPECT_TRUE(seq.IsPlaying());
  Step(0.25f);
  EXPECT_FLOAT_EQ(SX(picture), 0);
  // Completion is reported before the kill that follows it, and the sequence ends by itself as it
  // is not kept.
  EXPECT_EQ(calls, "in hold-over done killed ");
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenSequences, IntervalsInsertsAndJoinsPlaceTweensOnTheTimeline) {
  Object& a = Make("a");
  Object& b = Make("b");
  Object& c = Make("c");
  Object& d = Make("d");
  std::vector<std::string> order;
  // Makes a callback that notes its name. The name is kept as a pointer, which string literals
  // allow because they outlive the callback.
  auto note = [&](const char* name) { return [&order, name] { order.emplace_back(name); }; };
  tween::Sequence()
      .Append(tween::MoveLocalX(a.transform(), 1, 1).SetEase(Ease::Linear).OnStart(note("a")))
      .AppendInterval(1)
      .Append(tween::MoveLocalX(b.transform(), 1, 1).SetEase(Ease::Linear).OnStart(note("b")))
      .Join(tween::MoveLocalX(c.transform(), 1, 0.5f).SetEase(Ease::Linear).OnStart(note("c")))
      .Insert(0.5f, tween::MoveLocalX(d.transform(), 1, 1).SetEase(Ease::Linear).OnStart(note("d")));
  Step(0.25f, 3);  // 0.75 s
  EXPECT_FLOAT_EQ(X(a), 0.75f);
  EXPECT_FLOAT_EQ(X(d), 0.25f);
  Step(0.25f, 6);  // 2.25 s
  EXPECT_FLOAT_EQ(X(a), 1);
  EXPECT_FLOAT_EQ(X(d), 1);
  EXPECT_FLOAT_EQ(X(b), 0.25f);  // after a + the 1 s interval
  EXPECT_FLOAT_EQ(X(c), 0.5f);   // joined with b
  Step(0.25f, 3);
  EXPECT_FLOAT_EQ(X(b), 1);
  // Children start by their time and not by the order of the calls: d was added last but starts
  // second. b and c share a start time and keep the order in which they were added.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "d", "b", "c"}));
}

// One step of 5 s covers four children of 0.25 s. Each has to reach its end before the next one
// starts, because a tween takes its start from where the node is then.
TEST_F(TweenSequences, ABigStepRunsEveryChildAndItsCallbacksInOrder) {
  Object& node = Make();
  std::vector<float> seenAtStart;
  SequenceHandle seq = tween::Sequence();
  for (int i = 1; i <= 4; ++i) {
    seq.Append(tween::MoveLocalX(node.transform(), static_cast<float>(i), 0.25f).OnStart([&] {
      seenAtStart.push_back(X(node));
    }));
  }
  Step(5);
  EXPECT_EQ(seenAtStart, (std::vector<float>{0, 1, 2, 3}));  // each took over where the last ended
  EXPECT_FLOAT_EQ(X(node), 4);
}

TEST_F(TweenSequences, LoopingSequencesReplayOrPlayBackwards) {
  Object& node = Make();
  int childCompletions = 0;
  auto child = [&] {
    return tween::MoveLocalX(node.transform(), 1, 1).SetEase(Ease::Linear).OnComplete([&] { ++childCompletions; });
  };
  // One loop is 1.5 s with its interval, so at 2 s the second loop is 0.5 s in. The child has to
  // be put back to 0 first to show 0.5 again, and it completes once in each loop.
  tween::Sequence().Append(child()).AppendInterval(0.5f).SetLoops(2);
  Step(0.5f, 4);  // 2 s: second loop, half way
  EXPECT_FLOAT_EQ(X(node), 0.5f);
  Step(0.5f, 2);
  EXPECT_EQ(childCompletions, 2);

  Object& yo = Make("yo");
  tween::Sequence()
      .Append(tween::MoveLocalX(yo.transform(), 1, 1).SetEase(Ease::Linear))
      .Append(tween::MoveLocalY(yo.transform(), 1, 1).SetEase(Ease::Linear))
      .SetLoops(2, LoopType::Yoyo);
  // The way out takes 2 s. Going back, the last child is undone first: y falls from 1 to 0.5 while
  // x stays at 1 until y is back at 0.
  Step(0.5f, 5);  // 2.5 s: on the way back, y undone half way
  ExpectNear(yo.transform().localPosition(), {1, 0.5f, 0});
  Step(0.5f, 3);
  ExpectNear(yo.transform().localPosition(), {0, 0, 0});
}

TEST_F(TweenSequences, AKeptPausedTweenPlaysRewindsAndPlaysAgain) {
  // The preview picture's pop-in: built paused and kept after completion.
  Object& rect = Make();
  rect.transform().SetLocalScale(Vec3(0));
  int completions = 0;
  // Being kept is what allows the later rewinds; otherwise the tween would end on completion and
  // the handle would do nothing.
  TweenHandle popIn =
      tween::Scale(rect.transform(), 1, 0.5f).SetEase(Ease::OutBack).SetAutoKill(false).SetPaused().OnComplete([&] {
        ++completions;
      });
  Step(0.25f, 2);
  EXPECT_FLOAT_EQ(SX(rect), 0);
  EXPECT_FALSE(popIn.IsPlaying() || popIn.IsComplete());

  popIn.Rewind();  // never started: nothing to restore
  EXPECT_FLOAT_EQ(SX(rect), 0);
  popIn.Play();
  Step(0.25f);
  EXPECT_GT(SX(rect), 0.9f);  // out-back is most of the way there at half time
  Step(0.25f);
  EXPECT_TRUE(popIn.IsComplete());
  EXPECT_FLOAT_EQ(SX(rect), 1);

  popIn.Rewind();
  EXPECT_FLOAT_EQ(SX(rect), 0);  // the start it took when it first ran
  EXPECT_FALSE(popIn.IsPlaying());
  EXPECT_FALSE(popIn.IsComplete());
  // The changed scale must not become the new start. The last rewind gives 0 and not 0.5, which
  // shows that the first start was kept.
  rect.transform().SetLocalScale(Vec3(0.5f));  // a replay starts from the same start
  popIn.Play();
  Step(0.25f, 2);
  EXPECT_FLOAT_EQ(SX(rect), 1);
  EXPECT_EQ(completions, 2);
  popIn.Rewind();
  EXPECT_FLOAT_EQ(SX(rect), 0);
}

TEST_F(TweenSequences, RestartAndRewindWithOrWithoutTheDelay) {
  Object& node = Make();
  TweenHandle h = tween::MoveLocalX(node.transform(), 1, 1).SetEase(Ease::Linear).SetDelay(1).SetAutoKill(false);
  // Two seconds are the 1 s delay and the 1 s move, so the tween has completed and is kept.
  Step(0.5f, 4);
  EXPECT_FLOAT_EQ(X(node), 1);

  h.Restart(true);  // waits its delay again
  EXPECT_FLOAT_EQ(X(node), 0);
  Step(0.5f);
  EXPECT_FLOAT_EQ(X(node), 0);
  // 1.5 s after the restart, 1 s went to the delay and 0.5 s to the move.
  Step(0.5f, 2);
  EXPECT_FLOAT_EQ(X(node), 0.5f);

  // The node is already at 0.5 here. Half a second later it is at 0.5 again, since the move began
  // anew from 0; had it just gone on, it would be at 1.
  h.Restart(false);  // plays at once
  Step(0.5f);
  EXPECT_FLOAT_EQ(X(node), 0.5f);

  // Skips the delay for the next play as well: 0.5 s after Play the node is at 0.5, whereas with
  // the delay it would still be at 0.
  h.Rewind(false);
  EXPECT_FLOAT_EQ(X(node), 0);
  h.Play();
  Step(0.5f);
  EXPECT_FLOAT_EQ(X(node), 0.5f);
}

TEST_F(TweenSequences, RewindingASequenceRestoresTheFirstStartAndRestartReplaysIt) {
  Object& rect = Make();
  rect.transform().SetLocalScale(Vec3(0.2f));
  SequenceHandle pop = tween::Sequence()
                           .Append(tween::Scale(rect.transform(), 1, 0.5f).SetEase(Ease::Linear))
                           .Append(tween::Scale(rect.transform(), 0, 0.5f).SetDelay(1).SetEase(Ease::Linear))
                           .SetAutoKill(false)
                           .SetPaused();
  // Also sets a paused sequence going, so no separate Play is needed.
  pop.Restart();   // from its beginning, including its delay
  Step(0.25f, 7);  // 1.75 s: half way through the pop-out
  EXPECT_FLOAT_EQ(SX(rect), 0.5f);
  EXPECT_TRUE(pop.IsPlaying());
  // Children must be rewound from last to first, as each gives back the scale it found when it
  // started. In the other order the second child would leave the scale at 1.
  pop.Rewind();
  EXPECT_FLOAT_EQ(SX(rect), 0.2f);  // the second child gives back 1, the first then 0.2
  EXPECT_FALSE(pop.IsPlaying());
  Step(0.5f);
  EXPECT_FLOAT_EQ(SX(rect), 0.2f);

  pop.Restart();
  Step(0.25f);
  // Half way from 0.2 to 1 is 0.6, so the replay starts from the restored scale.
  EXPECT_FLOAT_EQ(SX(rect), 0.6f);
  // Runs the rest at once, past the delay and the pop-out, and so ends at 0. The sequence stays
  // usable because it is kept.
  pop.Complete();
  EXPECT_FLOAT_EQ(SX(rect), 0);
  EXPECT_TRUE(pop.IsComplete());
  EXPECT_TRUE(pop.IsActive());
}

TEST_F(TweenSequences, KillingASequenceKillsEachChildOnce) {
  Object& node = Make();
  std::string calls;
  SequenceHandle seq = tween::Sequence()
                           .Append(tween::MoveLocalX(node.transform(), 1, 1).OnKill([&] { calls += "a "; }))
                           .Append(tween::MoveLocalY(node.transform(), 1, 1).OnKill([&] { calls += "b "; }))
                           .OnKill([&] { calls += "seq "; });
  Step(0.5f);
  // The children report their kills in the order they were added, then the sequence reports its
  // own. The second child is reported although it never started.
  seq.Kill();
  EXPECT_EQ(calls, "a b seq ");
  // Neither the children nor the sequence may be left where a general kill would report them a
  // second time.
  tween::KillAll();
  EXPECT_EQ(calls, "a b seq ");
}

TEST_F(TweenSequences, AChildMayKillItsSequenceFromItsCallback) {
  Object& node = Make();
  // Declared before the chain because the callback refers to it; it is assigned by the time a step
  // can call the callback.
  SequenceHandle seq;
  int kills = 0;
  seq = tween::Sequence()
            .Append(tween::MoveLocalX(node.transform(), 1, 0.25f).OnComplete([&] { seq.Kill(); }))
            .Append(tween::MoveLocalY(node.transform(), 1, 0.25f).OnKill([&] { ++kills; }));
  // This step is long enough for both children, so the kill arrives while the sequence is still
  // working through them. The second must not move the node, yet its kill callback still runs
  // once.
  Step(1);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(kills, 1);
  EXPECT_FLOAT_EQ(node.transform().localPosition().y, 0);
}

TEST_F(TweenSequences, NestedTweensAreRunByTheirSequenceOnly) {
  Object& node = Make();
  TweenHandle child = tween::MoveLocalX(node.transform(), 1, 1).SetEase(Ease::Linear);
  // The child is taken over before its first step and from then on follows the sequence's pause
  // and time.
  SequenceHandle seq = tween::Sequence().Append(child).SetPaused();
  child.Kill();  // a nested tween is controlled through its sequence
  child.Complete();
  EXPECT_TRUE(child.IsActive());
  EXPECT_FALSE(child.IsPlaying());
  Step(0.5f);
  EXPECT_FLOAT_EQ(X(node), 0);
  seq.Play();
  Step(0.5f);
  EXPECT_FLOAT_EQ(X(node), 0.5f);
  EXPECT_TRUE(child.IsPlaying());
}

TEST_F(TweenSequences, TweensThatCannotJoinAreRefusedWithAnError) {
  // Has to exist before the refused calls, or their errors would not be counted.
  LogCapture log;
  Object& node = Make();
  TweenHandle running = tween::MoveLocalX(node.transform(), 1, 1);
  Step(0.25f);
  SequenceHandle seq = tween::Sequence().Append(running);  // has started on its own
  TweenHandle once = tween::MoveLocalY(node.transform(), 1, 1);
  // This one is accepted, which makes the next call with the same tween an error. The three errors
  // come from the running tween, the second use of once, and the sequence appended to itself.
  seq.Append(once);
  tween::Sequence().Append(once);  // already in a sequence
  seq.Append(seq);                 // itself
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "A tween joins one sequence only, before either of them has started"));
  // Being refused leaves a tween as it was, so it plays on by itself.
  EXPECT_TRUE(running.IsPlaying());
}

}  // namespace
}  // namespace tween_tests
