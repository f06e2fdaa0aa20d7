// Editor-configured tweens: a behaviour that holds one tween described by its fields.
#include <gtest/gtest.h>

#include "TweenTestSupport.h"
#include "engine/base/Log.h"
#include "engine/tween/ColorTarget.h"
#include "engine/tween/TweenAnimation.h"

namespace tween_tests {
namespace {

// A minimal colour component: the tween reads and writes it through ColorTarget, and the tests
// look at the field directly.
struct Tinted : Component, ColorTarget {
  Color color = Color::White();
  [[nodiscard]] Color TweenColor() const override { return color; }
  void SetTweenColor(Color c) override { color = c; }
};

class TweenAnimations : public TweenTest {
 protected:
  // Adds a linear scale tween from 1 to 1.5 over 0.5 s, so 0.25 s gives 1.25. The tween is not
  // built until the first frame or a call to Play, so a test can still change fields through the
  // returned reference.
  TweenAnimation& Pulse(Object& o) {
    auto& a = o.AddComponent<TweenAnimation>();
    a.animationType = TweenAnimationType::Scale;
    a.uniformScale = true;
    a.endValueFloat = 1.5f;
    a.duration = 0.5f;
    a.easeType = Ease::Linear;
    return a;
  }
};

TEST_F(TweenAnimations, AutoPlaysAtTheFirstFrameAndCanBeRewoundAndPlayedAgain) {
  Object& node = Make();
  TweenAnimation& pulse = Pulse(node);
  int completions = 0;
  pulse.onComplete.Subscribe(&node, [&] { ++completions; });
  Step(0.25f);  // first frame: the tween is built
  EXPECT_FLOAT_EQ(node.transform().localScale().x, 1);
  // The building frame did not advance the tween, so these two steps make up the full 0.5 s and
  // end exactly on 1.5.
  Step(0.25f, 2);
  EXPECT_FLOAT_EQ(node.transform().localScale().x, 1.5f);
  EXPECT_TRUE(pulse.IsComplete());
  EXPECT_EQ(completions, 1);

  pulse.Rewind();
  EXPECT_FLOAT_EQ(node.transform().localScale().x, 1);
  EXPECT_FALSE(pulse.IsPlaying());
  // Rewind also stops the tween, so this step must not move the node until Play is called.
  Step(0.25f);
  EXPECT_FLOAT_EQ(node.transform().localScale().x, 1);
  EXPECT_TRUE(pulse.CallByName("Play"));
  Step(0.25f);
  EXPECT_FLOAT_EQ(node.transform().localScale().x, 1.25f);
}

TEST_F(TweenAnimations, WithoutAutoPlayNothingMovesUntilPlay) {
  Object& node = Make();
  TweenAnimation& pulse = Pulse(node);
  pulse.autoPlay = false;
  // Loops without end, forwards and back, so the tween is still playing however long the test
  // runs.
  pulse.loops = -1;
  pulse.loopType = LoopType::Yoyo;
  Step(0.25f, 4);
  EXPECT_FLOAT_EQ(node.transform().localScale().x, 1);
  pulse.Rewind();  // nothing built yet: nothing to do
  pulse.Play();
  // Play builds the tween at once, so all three steps count: 0.5 s up to 1.5, then 0.25 s back
  // down to 1.25.
  Step(0.25f, 3);
  EXPECT_FLOAT_EQ(node.transform().localScale().x, 1.25f);  // on its way back
  EXPECT_TRUE(pulse.IsPlaying());
}

TEST_F(TweenAnimations, TweensTheColourOfTheTargetsColourComponent) {
  Object& image = Make("image");
  Tinted& tint = image.AddComponent<Tinted>();
  Object& holder = Make("holder");
  auto& colour = holder.AddComponent<TweenAnimation>();
  colour.target = &image;
  colour.animationType = TweenAnimationType::Color;
  colour.endValueColor = Color::Red();
  colour.duration = 1;
  colour.easeType = Ease::Linear;
  // A second tween on the same holder and the same colour: both run together, and neither may undo
  // what the other has written.
  auto& fade = holder.AddComponent<TweenAnimation>();
  fade.target = &image;
  fade.animationType = TweenAnimationType::Fade;
  fade.endValueFloat = 0;
  fade.duration = 1;
  fade.easeType = Ease::Linear;
  Step(0.5f);  // both built at the first frame
  Step(0.5f);
  // Half way from white to red, green has gone from 1 to 0.5 and red is 1 at both ends. The alpha
  // of 0.5 comes from the fade towards 0.
  EXPECT_FLOAT_EQ(tint.color.g, 0.5f);
  EXPECT_FLOAT_EQ(tint.color.a, 0.5f);
  EXPECT_FLOAT_EQ(tint.color.r, 1);
}

TEST_F(TweenAnimations, AColourTweenWithoutAColourWarnsAndDoesNothing) {
  LogCapture log;
  Object& node = Make("plain");
  auto& a = node.AddComponent<TweenAnimation>();
  a.animationType = TweenAnimationType::Fade;
  Step(0.25f);
  // With no target set the behaviour works on its own object, so "plain" appears both as the
  // holder and as the object without a colour.
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "TweenAnimation on \"plain\": \"plain\" has no colour"));
  EXPECT_FALSE(a.tween().IsActive());
}

TEST_F(TweenAnimations, TheTweenDiesWithTheBehaviourAndWithItsTarget) {
  // Moves by 4 along x in 1 s, which is 1 for a step of 0.25 s. With a null target the behaviour
  // moves the object it sits on.
  auto mover = [](Object& on, Object* target) -> TweenAnimation& {
    auto& a = on.AddComponent<TweenAnimation>();
    if (target) a.target = target;
    a.animationType = TweenAnimationType::LocalMove;
    a.endValueV3 = {4, 0, 0};
    a.duration = 1;
    a.easeType = Ease::Linear;
    return a;
  };
  Object& self = Make("self");
  TweenAnimation& own = mover(self, nullptr);
  Object& holder = Make("holder");
  Object& target = Make("target");
  mover(holder, &target);
  // The first step builds both tweens and the second moves them a quarter of the way, to 1.
  Step(0.25f, 2);
  EXPECT_FLOAT_EQ(self.transform().localPosition().x, 1);
  EXPECT_FLOAT_EQ(target.transform().localPosition().x, 1);

  engine.world().Destroy(own);     // its object stays
  engine.world().Destroy(target);  // the other's target goes
  // Enough time for a surviving tween to reach 4, so x staying at 1 shows that the first tween
  // died with its behaviour. The count of zero covers the second, whose holder is still there.
  Step(0.25f, 4);
  EXPECT_FLOAT_EQ(self.transform().localPosition().x, 1);
  EXPECT_EQ(engine.tweens().AliveCount(), 0u);
}

TEST_F(TweenAnimations, ACopiedBehaviourBuildsItsOwnTween) {
  Object& original = Make("original");
  TweenAnimation& pulse = Pulse(original);
  // With autoplay off, a tween on the copy can come only from the copy's own Play.
  pulse.autoPlay = false;
  pulse.Play();
  Object& copy = engine.world().Instantiate(original);
  auto* copied = copy.GetComponent<TweenAnimation>();
  ASSERT_NE(copied, nullptr);
  // The copy takes over the fields but not the running tween; sharing the handle would let one
  // object's behaviour control the other's tween.
  EXPECT_FALSE(copied->tween().IsActive());
  copied->Play();
  EXPECT_FALSE(copied->tween() == pulse.tween());
  // Both were built by Play before this, so two steps are the whole 0.5 s for either object.
  Step(0.25f, 2);
  EXPECT_FLOAT_EQ(copy.transform().localScale().x, 1.5f);
  EXPECT_FLOAT_EQ(original.transform().localScale().x, 1.5f);
}

TEST(TweenAnimationNames, ContentNamesMapToTheEnums) {
  EXPECT_EQ(TweenAnimationTypeFromName("LocalMove"), TweenAnimationType::LocalMove);
  EXPECT_EQ(TweenAnimationTypeFromName("Fade"), TweenAnimationType::Fade);
  EXPECT_EQ(LoopTypeFromName("Yoyo"), LoopType::Yoyo);
  EXPECT_EQ(RotateModeFromName("Beyond360"), RotateMode::Beyond360);
  // Names must match in case as well, and an unknown or empty name gives nullopt instead of
  // falling back to some default.
  EXPECT_EQ(TweenAnimationTypeFromName("move"), std::nullopt);
  EXPECT_EQ(LoopTypeFromName(""), std::nullopt);
}

}  // namespace
}  // namespace tween_tests
