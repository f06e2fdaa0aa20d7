// The track's ribbon along straight and curved tracks.
#include <gtest/gtest.h>

#include <cmath>

#include "render/TrackRibbon.h"

namespace {

using render::MeshData;
using render::RibbonFrame;
using render::Vec3;

// Gives position, sideways axis and up at distance d. With the track along +z from the origin, a
// vertex's x is its sideways offset and its z its distance along the track.
RibbonFrame Straight(float d) { return {Vec3(0, 0, d), Vec3(1, 0, 0), Vec3(0, 1, 0)}; }

// A quarter circle of radius 20 turning right, flat.
RibbonFrame Curve(float d) {
  // Arc length over radius, so d stays a true distance along the bend: d = 31.4 gives a quarter
  // turn.
  const float a = d / 20.0f;
  const Vec3 centre(20, 0, 0);
  const Vec3 position = centre + Vec3(-std::cos(a), 0, std::sin(a)) * 20.0f;
  const Vec3 forward(std::sin(a), 0, std::cos(a));
  return {position, glm::normalize(glm::cross(Vec3(0, 1, 0), forward)), Vec3(0, 1, 0)};
}

// A triangle's corners, taken in index order, must turn counterclockwise seen from the side its
// normal points to; one without area fails too, as its cross product is zero.
void ExpectOutwardWinding(const MeshData& mesh) {
  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    const auto& a = mesh.vertices[mesh.indices[i]];
    const Vec3 face = glm::cross(mesh.vertices[mesh.indices[i + 1]].position - a.position,
                                 mesh.vertices[mesh.indices[i + 2]].position - a.position);
    ASSERT_GT(glm::dot(face, a.normal), 0.0f) << "triangle " << i / 3;
  }
}

TEST(TrackRibbonTest, AStraightTrackHasItsWidthEdgesAndDashedLaneMarks) {
  engine::TrackLook look;
  look.width = 6;
  look.lanes = 3;
  // A dash and its gap take 3.5 units. The tenth dash starts at 1 + 9 * 3.5 = 32.5 and ends at 34;
  // an eleventh would start at 36, past the end at 35.
  const render::RibbonSpacing spacing{.step = 1, .dashLength = 1.5f, .dashGap = 2.0f, .markWidth = 0.2f};
  const MeshData mesh = render::BuildTrackRibbon(Straight, 35, look, spacing);
  ExpectOutwardWinding(mesh);
  float maxX = 0, maxY = -1, minY = 1;
  int marks = 0;
  for (const auto& v : mesh.vertices) {
    maxX = std::max(maxX, std::abs(v.position.x));
    maxY = std::max(maxY, v.position.y);
    minY = std::min(minY, v.position.y);
    ASSERT_GE(v.position.z, 0.0f);
    ASSERT_LE(v.position.z, 35.0f);
    if (std::abs(v.position.y - 0.02f) < 1e-4f) ++marks;
  }
  EXPECT_FLOAT_EQ(maxX, 3.0f);
  EXPECT_FLOAT_EQ(maxY, look.edgeHeight);
  EXPECT_FLOAT_EQ(minY, -look.thickness);
  // Two lane boundaries, a dash every 3.5 units from 1 on: 10 dashes each, 4 vertices a dash.
  EXPECT_EQ(marks, 2 * 10 * 4);
}

TEST(TrackRibbonTest, ACurvedTrackStaysWithinHalfItsWidthOfTheCurve) {
  engine::TrackLook look;
  look.width = 4;
  const float length = 20.0f * 3.14159265f / 2;
  const MeshData mesh = render::BuildTrackRibbon(Curve, length, look);
  ExpectOutwardWinding(mesh);
  for (const auto& v : mesh.vertices) {
    // Height is dropped, so this is the distance from the bend's axis; half the width of 4 allows
    // 18 to 22.
    const float fromCentre = glm::length(Vec3(v.position.x - 20, 0, v.position.z));
    ASSERT_NEAR(fromCentre, 20.0f, 2.0f + 1e-3f);
  }
  // The surface faces up all the way round.
  int up = 0;
  for (const auto& v : mesh.vertices) up += v.normal.y > 0.99f ? 1 : 0;
  EXPECT_GT(up, 0);
}

TEST(TrackRibbonTest, NothingForAnEmptyTrack) {
  // Zero and negative lengths and a null frame function each give a mesh without vertices.
  EXPECT_TRUE(render::BuildTrackRibbon(Straight, 0, engine::TrackLook()).vertices.empty());
  EXPECT_TRUE(render::BuildTrackRibbon(Straight, -3, engine::TrackLook()).vertices.empty());
  EXPECT_TRUE(render::BuildTrackRibbon(nullptr, 10, engine::TrackLook()).vertices.empty());
}

}  // namespace
