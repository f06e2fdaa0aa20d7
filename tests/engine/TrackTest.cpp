/*
 * Checks the geometry a track answers with: its length, the sample at a percent, the percent at a
 * distance and the nearest point to a position. Expected values come from shapes with a known
 * formula, from a dense search along the curve, or from a second track built fresh for one query.
 * Percent runs from 0 to 1 by distance along the curve, not by control point, and much of the
 * arithmetic here relies on that. Tracks are built through the fixture's MakeTrack, which hands
 * the points over with SetPoints; points edited directly need a Rebuild before queries reflect
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/base/Random.h"
#include "engine/reflect/ContentError.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::TrackPoint;
using engine::TrackSample;
using engine::Vec3;

constexpr float kPi = std::numbers::pi_v<float>;

// A tolerance of 0 is valid and demands equal values, which the content test at the end makes use
// of.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The sample's frame seen from the sample: where `world` lies sideways, up and forward.
Vec3 LocalOffset(const TrackSample& s, Vec3 world) { return glm::inverse(s.rotation) * (world - s.position); }

class TrackTest : public testing_support::EngineFixture {
 protected:
  engine::Track& MakeTrack(std::vector<TrackPoint> points) {
    engine::Object& o = engine.world().CreateObject("track");
    auto& track = o.AddComponent<engine::Track>();
    track.SetPoints(std::move(points));
    return track;
  }
  // A half circle of radius 10 in the ground plane, from (10, 0, 0) through (0, 0, 10)
  // to (-10, 0, 0), one control point every 10 degrees.
  engine::Track& HalfCircle() {
    std::vector<TrackPoint> points;
    // Both ends are included, which gives 19 points.
    for (int degrees = 0; degrees <= 180; degrees += 10) {
      const float a = glm::radians(static_cast<float>(degrees));
      points.push_back({Vec3(10 * std::cos(a), 0, 10 * std::sin(a)), Vec3(0, 1, 0)});
    }
    return MakeTrack(points);
  }
  static Vec3 OnCircle(float radius, float angle, float height = 0) {
    return {radius * std::cos(angle), height, radius * std::sin(angle)};
  }
};

TEST_F(TrackTest, AStraightTrackAnswersInClosedForm) {
  engine::Track& track = MakeTrack({{Vec3(0, 0, 0)}, {Vec3(0, 0, 10)}, {Vec3(0, 0, 20)}});
  EXPECT_NEAR(track.length(), 20.0f, 1e-3f);
  // CalculateLength turns a percent into a distance, 0.35 * 20 = 7, and Travel goes the other way,
  // 5 / 20 = 0.25.
  EXPECT_NEAR(track.CalculateLength(0.35f), 7.0f, 1e-3f);
  EXPECT_NEAR(track.Travel(5.0f), 0.25f, 1e-5f);

  const TrackSample at = track.Evaluate(0.25f);
  ExpectNear(at.position, {0, 0, 5}, 1e-3f);
  ExpectNear(at.forward(), {0, 0, 1}, 1e-4f);
  ExpectNear(at.up(), {0, 1, 0}, 1e-4f);
  ExpectNear(at.right(), {1, 0, 0}, 1e-4f);

  // The nearest point to (3, 1, 7) is (0, 0, 7), at 7 / 20 = 0.35. Seen from there the query lies
  // 3 to the right and 1 up, with nothing left along the track because the line to the nearest
  // point is square to it.
  const TrackSample p = track.Project({3, 1, 7});
  ExpectNear(p.position, {0, 0, 7}, 1e-3f);
  EXPECT_NEAR(p.percent, 0.35f, 1e-4f);
  ExpectNear(LocalOffset(p, {3, 1, 7}), {3, 1, 0}, 1e-3f);
}

TEST_F(TrackTest, QueriesBeyondTheEndsClamp) {
  engine::Track& track = MakeTrack({{Vec3(0, 0, 0)}, {Vec3(0, 0, 10)}, {Vec3(0, 0, 20)}});
  struct Case {
    Vec3 point;
    float percent;
    Vec3 position;
  };
  // Points beyond an end must give that end itself, even when they also lie to the side of the
  // track.
  for (const Case& c : {Case{{0, 0, -5}, 0.0f, {0, 0, 0}}, Case{{2, 3, -50}, 0.0f, {0, 0, 0}},
                        Case{{0, 0, 25}, 1.0f, {0, 0, 20}}, Case{{-1, 0, 400}, 1.0f, {0, 0, 20}}}) {
    const TrackSample s = track.Project(c.point);
    EXPECT_FLOAT_EQ(s.percent, c.percent);
    ExpectNear(s.position, c.position, 1e-3f);
  }
  ExpectNear(track.Evaluate(-1.0f).position, {0, 0, 0}, 1e-4f);
  ExpectNear(track.Evaluate(2.0f).position, {0, 0, 20}, 1e-3f);
  EXPECT_FLOAT_EQ(track.Evaluate(2.0f).percent, 1.0f);
  EXPECT_FLOAT_EQ(track.Travel(-3.0f), 0.0f);
  EXPECT_FLOAT_EQ(track.Travel(100.0f), 1.0f);
  EXPECT_NEAR(track.CalculateLength(2.0f), 20.0f, 1e-3f);
  EXPECT_FLOAT_EQ(track.CalculateLength(-1.0f), 0.0f);
  // Not-a-number must give the start of the track. EXPECT_FLOAT_EQ fails on such a value, so these
  // lines also catch one that leaks through into the result.
  EXPECT_FLOAT_EQ(track.CalculateLength(NAN), 0.0f);
  EXPECT_FLOAT_EQ(track.Project({NAN, 0, 0}).percent, 0.0f);
}

TEST_F(TrackTest, PointsOnAndBesideACurvedTrackProjectToTheNearestPoint) {
  engine::Track& track = HalfCircle();
  // The curve is only guided through points on the circle, so its length may miss 10 pi, about
  // 31.42, by 0.2 percent, or about 0.06.
  EXPECT_NEAR(track.length(), 10 * kPi, 10 * kPi * 0.002f);
  struct Case {
    float degrees;
    float radius;
    float height;
  };
  // On the curve, outside it, inside it and above it.
  for (const Case& c : {Case{15, 10, 0}, Case{45, 12, 0}, Case{90, 8.5f, 0}, Case{137, 10, 2}, Case{165, 11, -1}}) {
    SCOPED_TRACE(c.degrees);
    const float angle = glm::radians(c.degrees);
    const Vec3 point = OnCircle(c.radius, angle, c.height);
    const TrackSample s = track.Project(point);
    ExpectNear(s.position, OnCircle(10, angle), 0.02f);
    // On a circle, distance grows evenly with the angle, so 45 degrees of the 180 is a percent of
    // 0.25.
    EXPECT_NEAR(s.percent, c.degrees / 180.0f, 0.002f);
    // The track turns left (counter-clockwise from above), so local x points outwards.
    ExpectNear(LocalOffset(s, point), {c.radius - 10, c.height, 0}, 0.02f);
    // The heading is the derivative of (cos, sin) with respect to the angle; at 90 degrees the
    // track runs along -x.
    ExpectNear(s.forward(), {-std::sin(angle), 0, std::cos(angle)}, 0.01f);
  }
}

TEST_F(TrackTest, LengthTravelAndProjectionRoundTrip) {
  // The spacing is uneven on purpose: the third and fourth points are only about 0.54 apart, while
  // their neighbours are several units away. A percent that followed the control points instead of
  // the distance would fail the even steps below.
  engine::Track& track = MakeTrack({{Vec3(0, 0, 0)},
                                    {Vec3(2, 0.5f, 8)},
                                    {Vec3(-3, 1, 15)},
                                    {Vec3(-3.2f, 1, 15.5f)},
                                    {Vec3(4, 0, 30)},
                                    {Vec3(4, 3, 42)}});
  for (int i = 0; i <= 40; ++i) {
    const float p = static_cast<float>(i) / 40.0f;
    SCOPED_TRACE(p);
    // Going from percent to distance and back must return the same percent, here at 41 values that
    // include both ends.
    EXPECT_NEAR(track.Travel(track.CalculateLength(p)), p, 1e-5f);
    const TrackSample s = track.Evaluate(p);
    // Looser than the round trip above, because the projection has to find the place again from a
    // position alone.
    EXPECT_NEAR(track.Project(s.position).percent, p, 2e-3f);
    EXPECT_NEAR(glm::length(s.forward()), 1.0f, 1e-4f);
  }
  // Evaluate walks evenly along the curve: equal steps of percent, equal distances.
  const float step = track.length() / 200.0f;
  for (int i = 0; i < 200; ++i) {
    const Vec3 a = track.Evaluate(static_cast<float>(i) / 200.0f).position;
    const Vec3 b = track.Evaluate(static_cast<float>(i + 1) / 200.0f).position;
    // The straight line between two samples is slightly shorter than the curve between them, so
    // the bends need the 5 percent of slack.
    EXPECT_NEAR(glm::length(b - a), step, step * 0.05f);
  }
}

TEST_F(TrackTest, ProjectionMatchesASearchOverTheWholeTrack) {
  // A winding track with a hairpin, and points all around it.
  std::vector<TrackPoint> points;
  for (int i = 0; i <= 60; ++i) {
    const auto t = static_cast<float>(i);
    points.push_back({Vec3(8 * std::sin(t * 0.4f), std::sin(t * 0.1f), t * 1.5f + 4 * std::cos(t * 0.3f))});
  }
  engine::Track& track = MakeTrack(points);
  std::vector<Vec3> dense;
  for (int i = 0; i <= 20000; ++i) dense.push_back(track.Evaluate(static_cast<float>(i) / 20000.0f).position);
  // A fixed seed makes the 200 queries the same in each run, so a failure can be repeated from the
  // printed index.
  engine::Random random(7);
  for (int i = 0; i < 200; ++i) {
    const Vec3 query(random.Range(-15.0f, 15.0f), random.Range(-3.0f, 5.0f), random.Range(-10.0f, 100.0f));
    float nearest = 1e30f;
    for (const Vec3& d : dense) nearest = std::min(nearest, glm::length(d - query));
    // Distances are compared rather than positions, since near the hairpin two different places
    // can be almost equally close and either is a correct answer.
    EXPECT_NEAR(glm::length(track.Project(query).position - query), nearest, 0.01f) << i;
  }
}

TEST_F(TrackTest, TheUpDirectionOfThePointsTiltsTheFrame) {
  // About (0.71, 0.71, 0), a bank of 45 degrees towards +x.
  const Vec3 banked = glm::normalize(Vec3(1, 1, 0));
  engine::Track& track = MakeTrack({{Vec3(0, 0, 0), Vec3(0, 1, 0)}, {Vec3(0, 0, 10), banked}});
  ExpectNear(track.Evaluate(0.0f).up(), {0, 1, 0}, 1e-4f);
  ExpectNear(track.Evaluate(1.0f).up(), banked, 1e-4f);
  const Vec3 halfway = track.Evaluate(0.5f).up();
  // Halfway, the tilt must lie clearly between the two ends, and up must still be square to the
  // heading.
  EXPECT_GT(halfway.x, 0.2f);
  EXPECT_LT(halfway.x, banked.x);
  EXPECT_NEAR(glm::dot(halfway, track.Evaluate(0.5f).forward()), 0.0f, 1e-4f);
}

TEST_F(TrackTest, PointsAreLocalToTheTracksObject) {
  engine::Track& track = MakeTrack({{Vec3(0, 0, 0)}, {Vec3(0, 0, 10)}});
  ExpectNear(track.Evaluate(1.0f).position, {0, 0, 10}, 1e-3f);
  track.transform().SetPosition({5, 0, 0});
  track.transform().SetEulerAngles({0, 90, 0});
  // The turn by 90 degrees sends local +z to world +x, so the end at (0, 0, 10) becomes (10, 0,
  // 0), and the position adds 5.
  ExpectNear(track.Evaluate(1.0f).position, {15, 0, 0}, 1e-3f);
  ExpectNear(track.Evaluate(0.5f).forward(), {1, 0, 0}, 1e-4f);
  // The track now runs from x = 5 to 15, so x = 12 is 7 of its 10 units along.
  EXPECT_NEAR(track.Project({12, 0, 3}).percent, 0.7f, 1e-4f);
  // Changed points take effect after Rebuild.
  track.points.push_back({Vec3(0, 0, 20)});
  track.Rebuild();
  EXPECT_NEAR(track.length(), 20.0f, 1e-3f);
}

// Compares exactly and without tolerance, because even a last-digit difference would show that
// earlier queries had influenced the answer.
void ExpectSameSample(const TrackSample& actual, const TrackSample& expected) {
  EXPECT_EQ(actual.position, expected.position);
  EXPECT_EQ(actual.rotation, expected.rotation);
  EXPECT_EQ(actual.percent, expected.percent);
}

// What a track keeps between queries (its tables, its last projection, where its last
// distance was found) never shows: in any order of queries, and after its object or
// the object's parent moved, it answers bit for bit as a track asked once.
TEST_F(TrackTest, KeptAnswersMatchAFreshTrackWhateverCameBefore) {
  std::vector<TrackPoint> points;
  for (int i = 0; i <= 30; ++i) {
    const auto t = static_cast<float>(i);
    points.push_back({Vec3(6 * std::sin(t * 0.5f), 0.5f * std::sin(t * 0.2f), t * 2.0f)});
  }
  engine::Object& rig = engine.world().CreateObject("rig");
  // The fresh tracks read this by reference, so it must be changed together with the kept track's
  // own rotation, or the two would be posed differently.
  Vec3 turn(0.0f);  // the kept track's own turn, in degrees
  engine::Track& kept = MakeTrack(points);
  kept.transform().SetParent(&rig.transform());
  const auto fresh = [&] {
    engine::Track& once = MakeTrack(points);
    // The rig may have moved by now. The fresh track has to keep its local position of zero under
    // it, as the kept track does, rather than its place in the world.
    once.transform().SetParent(&rig.transform(), false);
    once.transform().SetLocalEulerAngles(turn);
    return &once;
  };
  const auto expectProject = [&](Vec3 point) {
    engine::Track* once = fresh();
    ExpectSameSample(kept.Project(point), once->Project(point));
    // Removed after the comparison, so that the next query again meets a track that has never been
    // asked.
    engine.world().Destroy(once->object());
  };
  const auto expectEvaluate = [&](float percent) {
    engine::Track* once = fresh();
    ExpectSameSample(kept.Evaluate(percent), once->Evaluate(percent));
    engine.world().Destroy(once->object());
  };
  // Forward in small steps, back, a jump, the same again.
  for (const float percent : {0.1f, 0.1004f, 0.1009f, 0.2f, 0.0999f, 0.9f, 0.9f, 1.0f, 0.0f, 0.5f}) {
    SCOPED_TRACE(percent);
    expectEvaluate(percent);
  }
  const Vec3 beside(1.5f, 0.7f, 21.0f);
  for (const Vec3& point : {beside, beside, Vec3(-2, 0, 40), beside, Vec3(0, 9, 70)}) expectProject(point);
  // Moved by its parent, by itself, and put back where it was.
  rig.transform().SetPosition({3, 0, -1});
  // The same point as before the move: an answer kept from the old pose would be wrong now.
  expectProject(beside);
  expectEvaluate(0.5f);
  turn = {0, 20, 0};
  kept.transform().SetLocalEulerAngles(turn);
  expectProject(beside);
  expectEvaluate(0.5f);
  turn = {0, 0, 0};
  kept.transform().SetLocalEulerAngles(turn);
  rig.transform().SetPosition({0, 0, 0});
  // Back in the first pose, the answer must match again, although the projections in between were
  // made in other poses.
  expectProject(beside);
  expectEvaluate(0.5f);
}

TEST_F(TrackTest, TracksWithoutTwoDistinctPointsAnswerWithoutFailing) {
  engine::Track& empty = MakeTrack({});
  empty.transform().SetPosition({1, 2, 3});
  // Without points there is no curve, so the answer is the position of the track's own object.
  ExpectNear(empty.Project({9, 9, 9}).position, {1, 2, 3}, 1e-5f);
  EXPECT_FLOAT_EQ(empty.length(), 0.0f);
  EXPECT_FLOAT_EQ(empty.Travel(5), 0.0f);

  engine::Track& repeated = MakeTrack({{Vec3(4, 0, 0)}, {Vec3(4, 0, 0)}, {Vec3(4, 0, 0)}});
  // With one distinct place, any percent gives that place, and projecting onto it gives percent 0.
  ExpectNear(repeated.Evaluate(0.7f).position, {4, 0, 0}, 1e-5f);
  EXPECT_FLOAT_EQ(repeated.Project({0, 0, 0}).percent, 0.0f);

  // Repeats inside a track are skipped, not turned into a kink or a division by zero.
  engine::Track& doubled = MakeTrack({{Vec3(0, 0, 0)}, {Vec3(0, 0, 5)}, {Vec3(0, 0, 5)}, {Vec3(0, 0, 10)}});
  // The repeated point adds no length: the distinct points 0, 5 and 10 give 10, and the middle
  // falls on the doubled one.
  EXPECT_NEAR(doubled.length(), 10.0f, 1e-3f);
  ExpectNear(doubled.Evaluate(0.5f).position, {0, 0, 5}, 1e-3f);
}

// Needs no fixture, as it reads JSON straight into a TrackPoint without an engine or a track.
TEST(TrackPointContent, ReadsBothForms) {
  engine::TrackPoint full;
  from_json(engine::Json::parse(R"({"position": [1, 2, 3], "up": [0, 0, 1]})"), full);
  ExpectNear(full.position, {1, 2, 3}, 0);
  ExpectNear(full.up, {0, 0, 1}, 0);
  engine::TrackPoint shorthand;
  from_json(engine::Json::parse("[4, 5, 6]"), shorthand);
  ExpectNear(shorthand.position, {4, 5, 6}, 0);
  // The short form holds only a position, so up keeps its default of (0, 1, 0).
  ExpectNear(shorthand.up, {0, 1, 0}, 0);
  engine::TrackPoint bad;
  // The position is required in the long form, and the short form needs three numbers; either
  // mistake must raise a FieldError.
  EXPECT_THROW(from_json(engine::Json::parse(R"({"up": [0, 1, 0]})"), bad), engine::FieldError);
  EXPECT_THROW(from_json(engine::Json::parse("[1, 2]"), bad), engine::FieldError);
}

}  // namespace
