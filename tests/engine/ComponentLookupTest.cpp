/*
 * Checks that a component can be looked up by its own class or by a base, including a base that is
 * not a component, and that unrelated classes give null. A small class tree is put on three
 * objects, and a table states which lookups must succeed on which object. A second test copies an
 * object and expects the copy to answer as the original does, with its field values carried over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/World.h"
#include "tests/support/EngineFixture.h"

namespace {

struct Shape : engine::Component {};
struct Round : Shape {};
struct Ball : Round {};
struct Cube : Shape {};
struct Colour {
  virtual ~Colour() = default;
};
// A component with a second base that is not a component: its lookup goes through
// the other base's offset.
struct PaintedCube : Cube, Colour {
  int coat = 7;
};

class ComponentLookupTest : public testing_support::EngineFixture {};

// Each lookup is asked twice: the second answer comes from what the first kept.
TEST_F(ComponentLookupTest, EveryClassFindsItselfAndItsBasesAndNothingElse) {
  auto& scene = engine.world().CreateScene("Level");
  engine::Object& ball = scene.CreateObject("ball");
  ball.AddComponent<Ball>();
  engine::Object& cube = scene.CreateObject("cube");
  cube.AddComponent<PaintedCube>();
  engine::Object& plain = scene.CreateObject("plain");
  plain.AddComponent<Shape>();

  struct Case {
    const engine::Object* object;
    bool shape, round, ball, cube, painted;
  };
  const std::vector<Case> cases = {
      {&ball, true, true, true, false, false},
      {&cube, true, false, false, true, true},
      {&plain, true, false, false, false, false},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      const std::string what = c.object->name() + " pass " + std::to_string(pass);
      EXPECT_EQ(c.object->GetComponent<Shape>() != nullptr, c.shape) << what;
      EXPECT_EQ(c.object->GetComponent<Round>() != nullptr, c.round) << what;
      EXPECT_EQ(c.object->GetComponent<Ball>() != nullptr, c.ball) << what;
      EXPECT_EQ(c.object->GetComponent<Cube>() != nullptr, c.cube) << what;
      EXPECT_EQ(c.object->GetComponent<PaintedCube>() != nullptr, c.painted) << what;
      // PaintedCube is the one class here with a Colour base, so its column serves for both
      // lookups.
      EXPECT_EQ(c.object->GetComponent<Colour>() != nullptr, c.painted) << what;
    }
  }
  // The pointer found is the component's own, whichever base is asked for.
  auto* painted = cube.GetComponent<PaintedCube>();
  ASSERT_NE(painted, nullptr);
  EXPECT_EQ(painted->coat, 7);
  // static_cast shifts the pointer to the base's place inside the object, so equality shows that
  // the lookup made the same shift.
  EXPECT_EQ(cube.GetComponent<Cube>(), static_cast<Cube*>(painted));
  EXPECT_EQ(cube.GetComponent<Colour>(), static_cast<Colour*>(painted));
  EXPECT_EQ(engine::ComponentCast<Ball>(static_cast<engine::Component*>(painted)), nullptr);
  EXPECT_EQ(engine::ComponentCast<Ball>(static_cast<engine::Component*>(nullptr)), nullptr);
}

TEST_F(ComponentLookupTest, ACopyIsFoundAsItsOriginalIs) {
  // The original stays in a scene that is not opened; Level is opened to receive the copy.
  auto templates = engine.world().NewScene("Templates");
  engine::Object& original = templates->CreateObject("cube");
  original.AddComponent<PaintedCube>().coat = 3;
  engine.world().CreateScene("Level");
  engine::Object& copy = engine.world().Instantiate(original);
  ASSERT_NE(copy.GetComponent<PaintedCube>(), nullptr);
  // 3 was set on the original; a newly made component would show the default 7.
  EXPECT_EQ(copy.GetComponent<PaintedCube>()->coat, 3);
  EXPECT_NE(copy.GetComponent<Shape>(), nullptr);
  EXPECT_EQ(copy.GetComponent<Round>(), nullptr);
  // One component gives one hit, although Shape is two levels above its class.
  EXPECT_EQ(copy.GetComponents<Shape>().size(), 1u);
}

}  // namespace
