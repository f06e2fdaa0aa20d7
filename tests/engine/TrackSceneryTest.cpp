// TrackScenery: the sides of a track dressed with copies of hidden prototypes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/base/Random.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "engine/track/internal/TrackScenery.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec3;

class TrackSceneryTest : public testing_support::EngineFixture {};

// A straight track of 100 along z; default scenery: every 10 from 0 to 30 before the
// end, alternately right and left, 6 to 10 out, on the ground at height 0. The copies
// come from the component's own seed, so the world's random draws stay as they were.
TEST_F(TrackSceneryTest, CopiesStandOnAlternateSidesAlongTheTrackWithoutTouchingTheWorldsRandom) {
  engine::Scene& scene = engine.world().CreateScene("Level");
  scene.CreateObject("Track").AddComponent<engine::Track>().SetPoints({{Vec3(0, 2, 0)}, {Vec3(0, 2, 100)}});
  engine::Object& scenery = scene.CreateObject("Scenery");
  for (const char* name : {"Tree", "House"}) {
    engine::Object& prototype = scene.CreateObject(name, &scenery.transform());
    prototype.SetActive(false);
  }
  engine::Random untouched = engine::CurrentRandom();
  const auto& dresser = scenery.AddComponent<engine::TrackScenery>();
  EXPECT_EQ(engine::CurrentRandom().NextUInt(), untouched.NextUInt());

  ASSERT_EQ(dresser.placed(), 8);
  ASSERT_EQ(scenery.transform().childCount(), 10u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_FALSE(scenery.transform().child(i).object().activeSelf());
  for (std::size_t i = 2; i < 10; ++i) {
    const engine::Object& copy = scenery.transform().child(i).object();
    const Vec3 at = copy.transform().position();
    SCOPED_TRACE(i);
    EXPECT_TRUE(copy.activeSelf());
    EXPECT_TRUE(copy.name() == "Tree" || copy.name() == "House");
    EXPECT_NEAR(at.z, 10.0f * static_cast<float>(i - 2), 1e-3f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_GE(std::abs(at.x), 6.0f);
    EXPECT_LE(std::abs(at.x), 10.0f);
    EXPECT_EQ(at.x > 0, i % 2 == 0);  // the first on the right
  }
}

}  // namespace
