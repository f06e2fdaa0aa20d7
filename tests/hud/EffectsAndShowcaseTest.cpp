// The small visual behaviours and the ending showcase.
#include <gtest/gtest.h>

#include <memory>

#include "engine/tween/TweenManager.h"
#include "hud/Ending.h"
#include "hud/ScaleUpDown.h"
#include "hud/Shake.h"
#include "tests/hud/HudLevel.h"

namespace {

using testing_support::EngineFixture;
using testing_support::HudFixture;

// Plays the scale pulse, the shake and the ending's reveal over simulated frames, sixty to a
// second, and checks transforms, live tweens and active objects at chosen moments. Both fixtures
// build their component on an inactive object and activate it last, so its fields are set before
// it starts. The pulse and the shake then run by themselves, while the showcase waits for
// SpawnObjectsBase with the success level.
class EffectsTest : public EngineFixture {
 protected:
  ScaleUpDown& Pulse(int loops, float duration, float end) {
    engine::Object& object = engine.world().CreateObject("Pulse");
    // Must come before AddComponent: on an active object the pulse could start with its default
    // fields instead of the values set below.
    object.SetActive(false);
    auto& pulse = object.AddComponent<ScaleUpDown>();
    pulse.numberOfLoops = loops;
    pulse.duration = duration;
    pulse.endScaleValue = end;
    object.SetActive(true);
    return pulse;
  }
  // Adding a half rounds to the nearest frame: 0.5 s gives 30.5, cut to 30. Without it a product
  // just below a whole number would lose a frame.
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  static float ScaleOf(const engine::Component& c) { return c.transform().localScale().x; }
};

// The duration covers one full cycle, up and back, so the peaks fall at 1, 3 and 5 s and the last
// cycle ends at 6 s with no tween left.
TEST_F(EffectsTest, ScaleUpDownThreeCyclesOfTwoSecondsEndAtTheStartScale) {
  auto& pulse = Pulse(3, 2, 1.5f);
  Seconds(1);
  EXPECT_NEAR(ScaleOf(pulse), 1.5f, 1e-3);
  Seconds(1);
  EXPECT_NEAR(ScaleOf(pulse), 1.0f, 1e-3);
  Seconds(3);  // 5 s: top of the third cycle
  EXPECT_NEAR(ScaleOf(pulse), 1.5f, 1e-3);
  Seconds(1);
  EXPECT_NEAR(ScaleOf(pulse), 1.0f, 1e-3);
  EXPECT_EQ(engine.tweens().AliveCount(), 0u);
}

// With zero loops there is no way back: the scale reaches its end value after half the duration
// and stays there.
TEST_F(EffectsTest, ScaleUpDownZeroLoopsGrowsOnce) {
  auto& pulse = Pulse(0, 2, 1.5f);
  Seconds(1);
  EXPECT_NEAR(ScaleOf(pulse), 1.5f, 1e-3);
  Seconds(3);
  EXPECT_NEAR(ScaleOf(pulse), 1.5f, 1e-3);
}

TEST_F(EffectsTest, ScaleUpDownEndlessKeepsPulsing) {
  auto& pulse = Pulse(-1, 2, 1.5f);
  // With a cycle of two seconds every odd second is a peak and every even one a return, however
  // long it has run.
  Seconds(101);
  EXPECT_NEAR(ScaleOf(pulse), 1.5f, 1e-3);
  Seconds(1);
  EXPECT_NEAR(ScaleOf(pulse), 1.0f, 1e-3);
  EXPECT_EQ(engine.tweens().AliveCount(), 1u);
}

TEST_F(EffectsTest, ScaleUpDownDefaultsGrowToOnePointOneAndBack) {
  auto& pulse = Pulse(1, 1, 1.1f);
  // Made outside any world, just to read its default field values; the pulse above is given the
  // same ones.
  ScaleUpDown defaults;
  EXPECT_EQ(defaults.numberOfLoops, 1);
  EXPECT_FLOAT_EQ(defaults.endScaleValue, 1.1f);
  EXPECT_FLOAT_EQ(defaults.duration, 1);
  Seconds(0.5f);
  EXPECT_NEAR(ScaleOf(pulse), 1.1f, 1e-3);
  Seconds(0.5f);
  EXPECT_NEAR(ScaleOf(pulse), 1.0f, 1e-3);
}

TEST_F(EffectsTest, ShakeEnabledTwiceRunsTwoShakesAtOnce) {
  engine::Object& object = engine.world().CreateObject("Shaker");
  object.transform().SetLocalEulerAngles({0, 30, 0});
  const engine::Quat start = object.transform().localRotation();
  object.AddComponent<Shake>();
  Seconds(0.5f);
  // Undoing the start rotation leaves only what the shake added, so the tilt of the object does
  // not count.
  EXPECT_GT(glm::angle(object.transform().localRotation() * glm::inverse(start)), 1e-3f);
  // Switching the object off does not end the running shake, and switching it on starts another,
  // so two tweens are alive.
  object.SetActive(false);
  object.SetActive(true);
  EXPECT_EQ(engine.tweens().AliveCount(), 2u);
  Seconds(2.1f);
  EXPECT_EQ(engine.tweens().AliveCount(), 0u);
}

class ShowcaseTest : public HudFixture {
 protected:
  void Build() {
    StartLevel();
    engine::Scene& scene = *level.scene;
    engine::Object& showcase = scene.CreateObject("Showcase");
    showcase.SetActive(false);
    ending = &showcase.AddComponent<Ending>();
    slide = &scene.CreateObject("WinObjects");
    ending->winObjectsToMove = slide;
    for (int i = 0; i < 3; ++i) {
      engine::Object& shown = scene.CreateObject("Showcase" + std::to_string(i), &slide->transform());
      shown.transform().SetLocalPosition({static_cast<float>(i) * 3, 0, 20});
      shown.SetActive(false);
      objects.push_back(&shown);
      ending->objectsToActivate.emplace_back(&shown);
    }
    for (int i = 0; i < 2; ++i) {
      engine::Object& variant = scene.CreateObject("Variant" + std::to_string(i));
      variant.SetActive(false);
      variants.push_back(&variant);
      ending->randomObjects.emplace_back(&variant);
    }
    particles = engine.world().NewScene("Templates");
    engine::Object& burst = particles->CreateObject("Burst");
    // The empty deleter leaves ownership with the fixture's particles pointer; the template only
    // borrows the scene, which must therefore outlive its use.
    ending->spawnParticle =
        engine::ObjectTemplate("Burst", std::shared_ptr<void>(particles.get(), [](void*) {}), &burst);
    // Activation comes after all lists are filled, as the ending makes its choice among the
    // variants from them.
    showcase.SetActive(true);
    Frames(1);
  }
  [[nodiscard]] int Bursts() const {
    int count = 0;
    // Destroyed objects may still be in the scene's list, so only living ones are counted.
    for (const auto& o : level.scene->objects()) count += o->IsAlive() && o->name() == "Burst" ? 1 : 0;
    return count;
  }
  [[nodiscard]] std::vector<bool> Shown() const {
    std::vector<bool> shown;
    for (const auto* o : objects) shown.push_back(o->activeSelf());
    return shown;
  }

  Ending* ending = nullptr;
  engine::Object* slide = nullptr;
  std::vector<engine::Object*> objects, variants;
  std::unique_ptr<engine::Scene> particles;
};

TEST_F(ShowcaseTest, OneRandomVariantIsShown) {
  Build();
  EXPECT_EQ(static_cast<int>(variants[0]->activeSelf()) + static_cast<int>(variants[1]->activeSelf()), 1);
}

TEST_F(ShowcaseTest, SuccessLevelTwoLightsTwoStarsAndRevealsThreeObjectsInTurn) {
  Build();
  ending->SpawnObjectsBase(2);
  EXPECT_EQ(level.LitStars(), 2);
  // The slide takes the first second and the reveals follow at about 1.5, 2 and 2.5 s. Each check
  // lands 0.02 s after its step.
  Seconds(1.02f);
  EXPECT_NEAR(slide->transform().localPosition().y, -10, 1e-3);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
  Seconds(0.5f);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
  Seconds(0.5f);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false}));
  Seconds(0.5f);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(Bursts(), 3);
  // The third burst appears at about 2.5 s and is gone by 4.5 s; this check is at 4.62 s.
  Seconds(2.1f);
  EXPECT_EQ(Bursts(), 0);  // each burst lives 2 s
}

TEST_F(ShowcaseTest, SuccessLevelZeroLightsNoStarAndRevealsTheFirstObject) {
  Build();
  ending->SpawnObjectsBase(0);
  EXPECT_EQ(level.LitStars(), 0);
  Seconds(1.52f);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
  // The burst sits above the object and towards the runner.
  const engine::Vec3 q = objects[0]->transform().position();
  // The direction from the object to the player; the burst is expected 5 up and 2 along it.
  const engine::Vec3 n = glm::normalize(level.player->transform().position() - q);
  for (const auto& o : level.scene->objects()) {
    if (o->IsAlive() && o->name() == "Burst") {
      const engine::Vec3 at = o->transform().position();
      EXPECT_NEAR(glm::distance(at, q + engine::Vec3(0, 5, 0) + 2.0f * n), 0, 1e-3);
    }
  }
  // Long enough for the second and third reveals, had they been due.
  Seconds(2);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
}

}  // namespace
