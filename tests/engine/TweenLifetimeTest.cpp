// Tweens and the objects they move: destroyed targets, closed scenes, stale handles,
// and where tweens run in the frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TweenTestSupport.h"
#include "engine/scene/Behaviour.h"

namespace tween_tests {
namespace {

using TweenLifetime = TweenTest;

// Holds a value that the test tweens through a raw pointer, with nothing in the pointer to tell
// when the component dies.
struct Gauge : Component {
  float value = 0;
};

TEST_F(TweenLifetime, DestroyingTheTargetEndsItsTweensWithoutTouchingIt) {
  Object& node = Make();
  Gauge& gauge = node.AddComponent<Gauge>();
  int writes = 0;
  int callbacks = 0;
  // Both callbacks raise the same counter, so the zero at the end rules out completion and kill
  // alike.
  TweenHandle move =
      tween::MoveLocalX(node.transform(), 1, 1).OnComplete([&] { ++callbacks; }).OnKill([&] { ++callbacks; });
  Gauge* g = &gauge;
  // The two functions hide which object they use, so the link to the node is what ends this tween.
  // Without it the setter would go on writing through g after the gauge is freed.
  TweenHandle value = tween::To([g] { return g->value; },
                                [g, &writes](float v) {
                                  g->value = v;
                                  ++writes;
                                },
                                1.0f, 1)
                          .SetLink(node)
                          .OnKill([&] { ++callbacks; });
  Step(0.25f);
  EXPECT_EQ(writes, 1);

  engine.world().Destroy(node);  // freed at the end of the next frame
  Step(0.25f);                   // the tweens' update sees a dying target
  EXPECT_EQ(writes, 1);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(value.IsActive());
  // Calls on the handles of ended tweens must change nothing and must not bring the callbacks
  // back.
  move.Kill();
  value.Complete();
  // Two more seconds outlast the 1 s tweens, so a tween that was still running would complete here
  // and be counted.
  Step(0.25f, 8);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(engine.tweens().AliveCount(), 0u);
}

TEST_F(TweenLifetime, KillingTheTweensOfAnObjectJustDestroyedIsSafe) {
  // A pickup destroys its object, then kills its two tweens.
  Object& pickup = Make();
  // Both tweens loop without end, so they cannot finish by themselves during the test.
  TweenHandle bob = tween::MoveLocalY(pickup.transform(), 1, 1).SetRelative().SetLoops(-1, LoopType::Yoyo);
  TweenHandle spin = tween::RotateLocalBy(pickup.transform(), 360, {0, 1, 0}, 5).SetLoops(-1, LoopType::Incremental);
  Step(0.25f);
  engine.world().Destroy(pickup);
  // No frame has run since the destruction, so the kills come before the tweens' own update has
  // seen the dying target.
  bob.Kill();
  spin.Kill();
  Step(0.25f, 2);
  EXPECT_FALSE(bob.IsActive());
  EXPECT_FALSE(spin.IsActive());
}

TEST_F(TweenLifetime, TweensOfAClosedSceneEndWithIt) {
  Scene& level = engine.world().CreateScene("Level");
  Object& node = level.CreateObject("node");
  int callbacks = 0;
  TweenHandle h = tween::Move(node.transform(), {1, 1, 1}, 2).OnKill([&] { ++callbacks; });
  Step(0.25f);
  engine.world().CloseScene(level);  // frees the object at once
  // Checked without a step in between: the transform is already freed, so the handle must not need
  // an update to learn that its tween is over.
  EXPECT_FALSE(h.IsActive());
  h.Kill();
  // Walks the tweens that are left, which must not include one that still points into the closed
  // scene.
  tween::KillAll();
  Step(0.25f);
  EXPECT_EQ(callbacks, 0);
}

TEST_F(TweenLifetime, ASequenceOutlivesAChildWhoseTargetIsDestroyed) {
  Object& doomed = Make("doomed");
  Object& kept = Make("kept");
  bool done = false;
  tween::Sequence()
      .Append(tween::MoveLocalX(doomed.transform(), 1, 0.5f))
      .Join(tween::MoveLocalX(kept.transform(), 1, 0.5f))
      .Append(tween::MoveLocalY(kept.transform(), 1, 0.5f))
      .OnComplete([&] { done = true; });
  Step(0.25f);
  engine.world().Destroy(doomed);
  // The timeline is 1 s long and 1.25 s have passed by now. The doomed child must neither stop the
  // sequence nor hold up the tween appended after it.
  Step(0.25f, 4);
  EXPECT_TRUE(done);
  ExpectNear(kept.transform().localPosition(), {1, 1, 0});
}

TEST_F(TweenLifetime, HandlesOfDeadTweensAndOfOtherEnginesDoNothing) {
  // A handle made without a tween refers to nothing, so calls on it have no effect.
  TweenHandle empty;
  empty.Kill();
  empty.Restart();
  EXPECT_FALSE(empty.IsActive());

  Object& node = Make();
  TweenHandle done = tween::MoveLocalX(node.transform(), 1, 0.25f);
  Step(0.25f);
  EXPECT_FALSE(done.IsActive());
  // Its pooled slot is reused by the next tween; the old handle must not reach it.
  int kills = 0;
  TweenHandle next = tween::MoveLocalX(node.transform(), 2, 1).OnKill([&] { ++kills; });
  Step(0.25f);
  done.Kill();
  done.Complete();
  EXPECT_TRUE(next.IsPlaying());
  EXPECT_EQ(kills, 0);

  // Declared outside the block so that it outlives the engine its tween belongs to.
  TweenHandle foreign;
  {
    testing_support::TempFolder folder;
    Engine other({.dataFolder = folder.path(), .seed = 1, .logToStderr = false});
    other.world().CreateScene("Other");
    foreign = tween::MoveLocalX(other.world().CreateObject("n").transform(), 1, 1);
    EXPECT_TRUE(foreign.IsActive());
  }
  EXPECT_FALSE(foreign.IsActive());
  // Must neither reach into the destroyed engine nor hit a tween of this one, which the check on
  // next confirms.
  foreign.Kill();
  EXPECT_TRUE(next.IsPlaying());
}

TEST_F(TweenLifetime, AnEngineThatShutsDownDropsItsTweensWithoutCallbacks) {
  // Shared ownership lets the test count the copies: each kill callback holds one, and the count
  // falls back to 1 when the engine has released them.
  auto calls = std::make_shared<int>(0);
  {
    testing_support::TempFolder folder;
    Engine e({.dataFolder = folder.path(), .seed = 1, .logToStderr = false});
    e.world().CreateScene("S");
    Object& node = e.world().CreateObject("n");
    tween::MoveLocalX(node.transform(), 1, 1).OnKill([calls] { ++*calls; });
    // Bound to no object, so it cannot be dropped by way of a node; the engine has to release it
    // itself.
    tween::To([] { return 0.0f; }, [](float) {}, 1.0f, 1).OnKill([calls] { ++*calls; });
    e.RunFrames(2, 0.1f);
  }
  EXPECT_EQ(*calls, 0);
  EXPECT_EQ(calls.use_count(), 1);  // the callbacks themselves were released
}

// Sees the value before the tweens' step in its update, after it in its late update.
class Watcher : public Behaviour {
 public:
  // Must be set before the first frame, as both callbacks use it without a check.
  Transform* node = nullptr;
  std::vector<float> early;
  std::vector<float> late;
  void OnUpdate() override { early.push_back(node->localPosition().x); }
  void OnLateUpdate() override { late.push_back(node->localPosition().x); }
};

// In the first frame the update sees 0, the tween moves to 0.5 and the late update sees 0.5. In
// the second they see 0.5 and 1.
TEST_F(TweenLifetime, TweensStepBetweenUpdateAndLateUpdate) {
  Object& node = Make();
  Watcher& w = Make("watcher").AddComponent<Watcher>();
  w.node = &node.transform();
  tween::MoveLocalX(node.transform(), 1, 0.5f).SetEase(Ease::Linear);
  Step(0.25f, 2);
  EXPECT_EQ(w.early, (std::vector<float>{0, 0.5f}));
  EXPECT_EQ(w.late, (std::vector<float>{0.5f, 1}));
}

TEST_F(TweenLifetime, DeadTweensAreRecycledSoTheirNumberStaysBounded) {
  Object& node = Make();
  // No frame runs during this loop, so the slots must become reusable without waiting for an
  // update.
  for (int i = 0; i < 5000; ++i) {
    TweenHandle h = tween::MoveLocalX(node.transform(), 1, 1);
    h.Kill();
  }
  EXPECT_EQ(engine.tweens().AliveCount(), 0u);
  EXPECT_LE(engine.tweens().PooledCount(), 256u);  // killed outside any frame, still reused
  for (int frame = 0; frame < 50; ++frame) {
    // Each tween lasts 0.05 s and the step is 0.1 s, so all 100 end in the frame they were made
    // for. Over 50 frames that is 5000 tweens in a pool of at most 512.
    for (int i = 0; i < 100; ++i) tween::MoveLocalX(node.transform(), 1, 0.05f);
    Step(0.1f);  // they complete at this step
  }
  EXPECT_EQ(engine.tweens().AliveCount(), 0u);
  EXPECT_LE(engine.tweens().PooledCount(), 512u);
}

}  // namespace
}  // namespace tween_tests
