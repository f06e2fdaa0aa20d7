// TrackAnchor: objects placed by where they lie on a track.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/content/AssetStreaming.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "engine/track/internal/TrackAnchor.h"
#include "tests/support/ContentSupport.h"

namespace {

using engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Writes down where its object stands when it is created.
class PlacementProbe : public engine::Behaviour {
 public:
  // A position no test places anything at, so a probe whose OnCreated never ran can't pass for a
  // placed one.
  Vec3 createdAt{-999.0f};
  [[nodiscard]] std::string_view TypeName() const override { return "PlacementProbe"; }

 protected:
  void OnCreated() override { createdAt = transform().position(); }
};
// Registered during static initialization, before any test runs, so that scene and template files
// can name the type. The constant exists only to make the call happen at namespace scope.
const bool kProbeRegistered = engine::RegisterComponent<PlacementProbe>("PlacementProbe");

class TrackAnchorTest : public testing_support::EngineFixture {
 protected:
  // A straight stretch along z, then a quarter circle of radius 10 turning right
  // (towards +x) to (10, 0, 30), then straight on to (20, 0, 30).
  engine::Track& StraightThenRight(engine::Scene& scene) {
    engine::Object& o = scene.CreateObject("Track");
    auto& track = o.AddComponent<engine::Track>();
    std::vector<engine::TrackPoint> points{{Vec3(0, 0, 0)}, {Vec3(0, 0, 10)}, {Vec3(0, 0, 20)}};
    // Starts at 10 degrees because (0, 0, 20), the end of the straight, already is the point at 0
    // degrees. At 90 degrees the formula gives (10, 0, 30), where the last straight begins.
    for (int degrees = 10; degrees <= 90; degrees += 10) {
      const float a = glm::radians(static_cast<float>(degrees));
      points.push_back({Vec3(10 - 10 * std::cos(a), 0, 20 + 10 * std::sin(a))});
    }
    points.push_back({Vec3(20, 0, 30)});
    track.SetPoints(points);
    track.sampleSpacing = 0.05f;
    return track;
  }
  // Anchors find their track through the scene, so the track and the anchored objects must be
  // created in the same one.
  engine::Scene& OpenEmpty() { return engine.world().CreateScene("Level"); }
};

TEST_F(TrackAnchorTest, PlacesByDistanceOffsetAndHeightInTheTracksFrame) {
  struct Case {
    const char* name;
    // A negative distance counts back from the end: the track is about 20 + 15.7 + 10 = 45.7 long,
    // so -4 lies on the last straight at (16, 0, 30). Values that overshoot either end are clamped
    // to it.
    float distance, offset, height;
    Vec3 position;
    Vec3 forward;
  };
  // The straight part is 20 long; the arc is about 15.7 (quarter of 2 pi 10).
  const Case cases[] = {
      {"start", 0, 0, 0, {0, 0, 0}, {0, 0, 1}},
      {"on the straight, right and up", 5, 1.5f, 0.5f, {1.5f, 0.5f, 5}, {0, 0, 1}},
      {"left is negative", 12, -2, 0, {-2, 0, 12}, {0, 0, 1}},
      {"back from the end", -4, 0, 0, {16, 0, 30}, {1, 0, 0}},
      {"right, heading along +x, is -z", -4, 1, 0, {16, 0, 29}, {1, 0, 0}},
      {"past the end clamps", 500, 0, 0, {20, 0, 30}, {1, 0, 0}},
      {"before the start clamps", -500, 0, 0, {0, 0, 0}, {0, 0, 1}},
  };
  engine::Scene& scene = OpenEmpty();
  engine::Track& track = StraightThenRight(scene);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Object& o = scene.CreateObject(c.name);
    auto& anchor = o.AddComponent<engine::TrackAnchor>();  // created (and placed) at once: the scene is open
    anchor.distance = c.distance;
    anchor.offset = c.offset;
    anchor.height = c.height;
    // The fields were set after the anchor had already been placed with its defaults, so it has to
    // be placed again for them to count.
    ASSERT_TRUE(anchor.Place());
    ExpectNear(o.transform().position(), c.position, 0.05f);
    // Turning the z axis by the object's rotation gives the direction it faces in the world.
    ExpectNear(o.transform().rotation() * Vec3(0, 0, 1), c.forward, 0.02f);
    // No track was named on the anchor, so it must have fallen back on the one in the scene.
    EXPECT_EQ(anchor.TrackToUse(), &track);
  }
}

TEST_F(TrackAnchorTest, HalfwayRoundTheCurveTheObjectFacesAlongIt) {
  engine::Scene& scene = OpenEmpty();
  StraightThenRight(scene);
  engine::Object& o = scene.CreateObject("Coin");
  auto& anchor = o.AddComponent<engine::TrackAnchor>();
  // Arc length is radius times angle, so the distance is 20 + 7.85 = 27.85.
  anchor.distance = 20 + 10 * glm::radians(45.0f);  // 45 degrees into the arc
  anchor.offset = 1;
  anchor.rotation = engine::QuatFromEuler(Vec3(0, 90, 0));  // a quarter turn right of the track
  ASSERT_TRUE(anchor.Place());
  const float s = std::sqrt(0.5f);
  // The curve is at about (2.93, 0, 27.07) here and heads along (s, 0, s), which makes its right
  // (s, 0, -s). An offset of 1 adds that vector once, and the anchor's own quarter turn makes the
  // object face along it too.
  const Vec3 onCurve(10 - 10 * s, 0, 20 + 10 * s);
  const Vec3 right(s, 0, -s);
  ExpectNear(o.transform().position(), onCurve + right, 0.05f);
  ExpectNear(o.transform().rotation() * Vec3(0, 0, 1), right, 0.02f);
}

TEST_F(TrackAnchorTest, UprightKeepsTheObjectLevelOnASlope) {
  engine::Scene& scene = OpenEmpty();
  auto& track = scene.CreateObject("Hill").AddComponent<engine::Track>();
  track.SetPoints({{Vec3(0, 0, 0)}, {Vec3(0, 10, 10)}, {Vec3(0, 20, 20)}});  // 45 degrees up
  for (const bool upright : {false, true}) {
    SCOPED_TRACE(upright ? "upright" : "tilted");
    engine::Object& o = scene.CreateObject("Sign");
    auto& anchor = o.AddComponent<engine::TrackAnchor>();
    anchor.distance = 10;
    anchor.height = 1;
    anchor.upright = upright;
    ASSERT_TRUE(anchor.Place());
    // Ten units along a 45 degree slope end at about (0, 7.07, 7.07). The track's up leans back to
    // (0, s, -s), so a height of 1 puts the object at about (0, 7.78, 6.36). Upright changes only
    // the rotation: the object still heads along z, but without the pitch.
    const float s = std::sqrt(0.5f);
    // The height is along the track's up in both cases.
    ExpectNear(o.transform().position(), Vec3(0, 10 * s, 10 * s) + Vec3(0, s, -s), 0.02f);
    ExpectNear(o.transform().rotation() * Vec3(0, 1, 0), upright ? Vec3(0, 1, 0) : Vec3(0, s, -s), 0.02f);
    ExpectNear(o.transform().rotation() * Vec3(0, 0, 1), upright ? Vec3(0, 0, 1) : Vec3(0, s, s), 0.02f);
  }
}

TEST_F(TrackAnchorTest, WithoutATrackTheObjectStaysAndAWarningSaysWhy) {
  // Capturing starts before the anchor is added, because adding it to an open scene already tries
  // to place it.
  engine::LogCapture log;
  engine::Scene& scene = OpenEmpty();
  engine::Object& o = scene.CreateObject("Lost Coin");
  o.transform().SetPosition(Vec3(3, 4, 5));
  auto& anchor = o.AddComponent<engine::TrackAnchor>();
  anchor.distance = 10;
  EXPECT_FALSE(anchor.Place());
  // A failed placement must leave the position exactly as it was set, not reset it to the origin.
  ExpectNear(o.transform().position(), Vec3(3, 4, 5), 1e-6f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                           "TrackAnchor on \"Lost Coin\": no track to stand on; the object stays where it is"));
}

class TrackAnchorContentTest : public TrackAnchorTest {
 protected:
  testing_support::TempContent content;
};

// From a file: the anchor, first on its object, places it before the object's own
// behaviours are created; an explicit track wins over the scene's first one; a
// template placed twice with different anchor fields stands in two places.
TEST_F(TrackAnchorContentTest, AFirstComponentPlacesTheObjectBeforeItsBehavioursAreCreated) {
  // The anchor is listed before the probe, so copies of this template are placed by the time the
  // probe is created. Its height of 1 stays in force where an override names only other fields.
  content.Write("Templates/Coin", R"({"kind": "template", "root": {"name": "Coin", "components": [
      {"type": "TrackAnchor", "fields": {"height": 1}}, {"type": "PlacementProbe"}]}})");
  // Near and Far name no track and must land on Main Track, the first in the scene, although Side
  // Track exists as well. On The Side refers to the other one by its id, not by its name.
  content.Write("Scenes/Level", R"({
    "kind": "scene",
    "objects": [
      {"name": "Main Track", "components": [{"type": "Track", "fields": {"points": [[0, 0, 0], [0, 0, 50]]}}]},
      {"name": "Side Track", "id": "side", "components": [{"type": "Track", "fields": {"points": [[20, 0, 0], [20, 0, 50]]}}]},
      {"template": "Templates/Coin", "name": "Near", "overrides": [{"component": "TrackAnchor", "fields": {"distance": 10, "offset": -1}}]},
      {"template": "Templates/Coin", "name": "Far", "overrides": [{"component": "TrackAnchor", "fields": {"distance": -5}}]},
      {"name": "On The Side", "components": [
          {"type": "TrackAnchor", "fields": {"track": "side", "distance": 30, "rotation": [0, 180, 0], "upright": true}},
          {"type": "PlacementProbe"}]},
      {"name": "Probe First", "position": [7, 7, 7], "components": [
          {"type": "PlacementProbe"}, {"type": "TrackAnchor", "fields": {"distance": 20}}]}
    ]})");
  engine::Scene& scene = engine.world().OpenScene(engine::AssetStreaming::Current().BuildSceneNow("Scenes/Level"));
  struct Expected {
    const char* name;
    Vec3 placed;
    Vec3 seenWhenCreated;
  };
  // Near combines its overrides with the template's height: offset -1, height 1, distance 10. Far
  // counts 5 back from the end of a track 50 long and lands at z = 45. The two position columns
  // differ only where the probe comes before the anchor.
  const Expected expected[] = {
      {"Near", {-1, 1, 10}, {-1, 1, 10}},
      {"Far", {0, 1, 45}, {0, 1, 45}},
      {"On The Side", {20, 0, 30}, {20, 0, 30}},
      // Placed too, but its own behaviour came first and saw the file's position.
      {"Probe First", {0, 0, 20}, {7, 7, 7}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    engine::Object* o = scene.Find(e.name);
    ASSERT_NE(o, nullptr);
    ExpectNear(o->transform().position(), e.placed, 1e-3f);
    ExpectNear(o->GetComponent<PlacementProbe>()->createdAt, e.seenWhenCreated, 1e-3f);
  }
  // The track runs along +z, so the anchor's half turn makes the object face -z. Upright changes
  // nothing, as the track is level.
  ExpectNear(scene.Find("On The Side")->transform().rotation() * Vec3(0, 0, 1), Vec3(0, 0, -1), 1e-4f);
}

TEST_F(TrackAnchorContentTest, FieldsAreCheckedLikeEveryOtherComponent) {
  content.Write("Scenes/Bad", R"({"kind": "scene", "objects": [
      {"name": "Coin", "components": [{"type": "TrackAnchor", "fields": {"distanse": 3}}]}]})");
  try {
    (void)engine::AssetStreaming::Current().BuildSceneNow("Scenes/Bad");
    // FAIL returns from the test instead of throwing, so the handler below can't swallow it.
    FAIL() << "a misspelt field loaded";
  } catch (const std::exception& e) {
    // The message must quote the misspelt name, so that an unrelated loading error doesn't pass
    // for this one.
    EXPECT_NE(std::string(e.what()).find("unknown field \"distanse\""), std::string::npos) << e.what();
  }
}

}  // namespace
