// Misuse at the engine's edges stops a checking build (debug, CI) with the file and line
// of the check and what was wrong; a build without checks compiles them to nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Assert.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tweens.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;

struct Gauge : Component {
  float value = 0;
  [[nodiscard]] std::string_view TypeName() const override { return "Gauge"; }
};

class EngineAssertDeathTest : public testing_support::EngineFixture {
 protected:
  EngineAssertDeathTest() {
    // The engine's scheduler and sender may have threads: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    engine.world().CreateScene("Test");
  }
  void SetUp() override {
    if (!kEngineAsserts) GTEST_SKIP() << "this build has no engine assertions (LEDGER_ENGINE_ASSERTS)";
  }

  Object& Make(const std::string& name) { return engine.world().CreateObject(name); }
  // A Ref to an object that was made, destroyed and freed.
  Ref<Object> Freed(const std::string& name) {
    Object& object = Make(name);
    Ref<Object> ref(object);
    engine.world().Destroy(object);
    engine.Step(0.1f);
    return ref;
  }
};

TEST_F(EngineAssertDeathTest, MisuseStopsTheRunNamingTheCheckAndWhatWasWrong) {
  Object& parent = Make("parent");
  Make("only child").transform().SetParent(&parent.transform());
  const Ref<Object> stale(Freed("gone"));
  Object& dying = Make("dying");
  Gauge& dyingGauge = Make("gauge holder").AddComponent<Gauge>();
  engine.world().Destroy(dying);  // asked for: freed at the end of this frame
  engine.world().Destroy(dyingGauge);
  Gauge loose;  // a copy of a component, added to no object

  struct Case {
    const char* name;
    std::function<void()> misuse;
    const char* message;  // a regular expression
  };
  const std::vector<Case> cases = {
      {"a stale Ref reached through", [&] { (void)stale->name(); },
       R"(Ref\.h:[0-9]+: engine assertion failed: a Ref used after its target was destroyed)"},
      {"a stale Ref dereferenced", [&] { (void)(*stale).name(); }, "a Ref used after its target was destroyed"},
      {"an empty Ref", [] { (void)Ref<Object>()->name(); },
       "Ref\\.h:[0-9]+: engine assertion failed: an empty Ref used"},
      {"a child index out of range", [&] { (void)parent.transform().child(1); },
       R"(Transform\.h:[0-9]+: engine assertion failed: child 1 of "parent", which has 1 \(index < children_)"},
      {"a tween of a dying object's transform", [&] { (void)tween::MoveLocalX(dying.transform(), 1, 1); },
       R"(TweenLink\.h:[0-9]+: engine assertion failed: a tween bound to "dying", whose destruction was asked for)"},
      {"a value tween linked to a dying object",
       [&] { (void)tween::To([] { return 0.0f; }, [](float) {}, 1.0f, 1).SetLink(dying); },
       R"(a tween bound to "dying", whose destruction)"},
      {"a field tween of a dying component", [&] { (void)tween::To(dyingGauge, &Gauge::value, 1.0f, 1); },
       R"(a tween bound to a Gauge of "gauge holder", whose destruction was asked for)"},
      {"a component with no object", [&] { (void)loose.transform(); },
       R"(Object\.h:[0-9]+: engine assertion failed: a component of type Gauge that belongs to no object)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.misuse(), c.message);
  }
}

TEST_F(EngineAssertDeathTest, TheSameCallsUsedRightPass) {
  Object& parent = Make("parent");
  Object& child = Make("child");
  child.transform().SetParent(&parent.transform());
  const Ref<Object> live(child);
  EXPECT_EQ(live->name(), "child");
  EXPECT_EQ(&parent.transform().child(0), &child.transform());
  Gauge& gauge = child.AddComponent<Gauge>();
  EXPECT_TRUE(tween::To(gauge, &Gauge::value, 1.0f, 1).IsActive());
  EXPECT_TRUE(tween::MoveLocalX(child.transform(), 1, 1).SetLink(gauge).IsActive());
  // A stale Ref may still be asked whether it holds anything.
  const Ref<Object> stale(Freed("gone"));
  EXPECT_FALSE(stale);
  EXPECT_EQ(stale.get(), nullptr);
  EXPECT_TRUE(stale.WasDestroyed());
}

TEST(EngineAssert, TheMessageIsBuiltOnlyWhenTheCheckFails) {
  if (!kEngineAsserts) GTEST_SKIP() << "this build has no engine assertions";
  int built = 0;
  const auto message = [&built] {
    ++built;
    return std::string("never shown");
  };
  ENGINE_ASSERT(built == 0, message());
  EXPECT_EQ(built, 0);
  EXPECT_DEATH(ENGINE_ASSERT(built == 1, "built " + std::to_string(built) + " times"),
               R"(EngineAssertTest\.cpp:[0-9]+: engine assertion failed: built 0 times \(built == 1\))");
}

}  // namespace
