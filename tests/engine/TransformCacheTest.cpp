// World values are kept between queries: after any change to a node or an ancestor,
// every node below answers what a walk of the parent chain gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/World.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Mat4;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

// The world values by walking the chain, keeping nothing.
Mat4 WalkedMatrix(const Transform& t) {
  // The recursion climbs to the root first, then multiplies downwards with the parent's matrix on
  // the left, so a node's own local matrix is the first to act on a point. A node without a parent
  // ends the climb with its local matrix.
  return t.parent() ? WalkedMatrix(*t.parent()) * t.localMatrix() : t.localMatrix();
}
Quat WalkedRotation(const Transform& t) {
  return t.parent() ? WalkedRotation(*t.parent()) * t.localRotation() : t.localRotation();
}
// A plain product of the scales up the chain, axis by axis, with rotations left out. In the "root
// scaled" case, root's (3, 3, 3) over mid's (2, 1, 0.5) gives (6, 3, 1.5) for mid.
Vec3 WalkedScale(const Transform& t) { return t.parent() ? WalkedScale(*t.parent()) * t.localScale() : t.localScale(); }
Vec3 WalkedPosition(const Transform& t) {
  // Climbs one level only: the parent's TransformPoint carries the local position into the world.
  return t.parent() ? t.parent()->TransformPoint(t.localPosition()) : t.localPosition();
}

class TransformCacheTest : public testing_support::EngineFixture {
 protected:
  // The four checks don't stop at the first failure, so one run shows which of the kept values
  // went stale; the context names the change that caused it.
  void ExpectFresh(const Transform& t, const std::string& context) {
    EXPECT_EQ(t.position(), WalkedPosition(t)) << context;
    EXPECT_EQ(t.rotation(), WalkedRotation(t)) << context;
    EXPECT_EQ(t.lossyScale(), WalkedScale(t)) << context;
    EXPECT_EQ(t.localToWorld(), WalkedMatrix(t)) << context;
  }
};

TEST_F(TransformCacheTest, EveryChangeAboveReachesTheNodesBelow) {
  engine::World& world = engine.world();
  // These references are held while more objects are created, so the test relies on the world
  // leaving existing transforms where they are.
  Transform& root = world.CreateObject("root").transform();
  Transform& mid = world.CreateObject("mid").transform();
  Transform& leaf = world.CreateObject("leaf").transform();
  Transform& other = world.CreateObject("other").transform();
  mid.SetParent(&root, false);
  leaf.SetParent(&mid, false);
  // The turns are about different axes and mid's scale is uneven, so factors multiplied in the
  // wrong order give a different result.
  root.SetLocalPosition({1, 2, 3});
  root.SetLocalEulerAngles({0, 30, 0});
  mid.SetLocalPosition({0, 1, 4});
  mid.SetLocalScale({2, 1, 0.5f});
  leaf.SetLocalPosition({1, 0, -1});
  leaf.SetLocalEulerAngles({10, 0, 20});
  other.SetLocalPosition({-5, 0, 9});
  other.SetLocalEulerAngles({0, 0, 45});

  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The cases run in this order on the same nodes, each starting from what the last one left. Mid
  // must be detached before "mid back under root" means anything, and the two leaf cases need it
  // attached again.
  const std::vector<Case> cases = {
      {"root moved",
       [&] {
         root.SetLocalPosition({4, 0, -2});
       }},
      {"root turned",
       [&] {
         root.SetLocalRotation(engine::QuatFromEuler({15, 0, 5}));
       }},
      {"root scaled",
       [&] {
         root.SetLocalScale({3, 3, 3});
       }},
      {"root placed in world",
       [&] {
         root.SetPositionAndRotation({7, 7, 7}, engine::QuatFromEuler({0, 90, 0}));
       }},
      {"mid turned by euler angles",
       [&] {
         mid.SetLocalEulerAngles({0, 0, 60});
       }},
      {"mid placed in world",
       [&] {
         // Mid hangs from a turned and scaled root here, so the world position has to be converted
         // into a local one.
         mid.SetPosition({0, 5, 0});
       }},
      {"mid under another parent, placement kept", [&] { mid.SetParent(&other, true); }},
      {"mid under another parent, locals kept", [&] { mid.SetParent(&root, false); }},
      {"mid without parent", [&] { mid.SetParent(nullptr, true); }},
      {"mid back under root", [&] { mid.SetParent(&root, false); }},
      {"leaf turned in world",
       [&] {
         leaf.SetRotation(engine::QuatFromEuler({5, 5, 5}));
       }},
      {"leaf scaled",
       [&] {
         leaf.SetLocalScale({1, 2, 3});
       }},
  };
  for (const Case& c : cases) {
    // Read the leaf first (its values are kept), then the change, then again; and a
    // change while nothing above was read since the last change.
    ExpectFresh(leaf, std::string(c.name) + ", before");
    c.change();
    ExpectFresh(leaf, c.name);
    ExpectFresh(mid, c.name);
    // Moves root by a further 0.5 in every case. While mid hangs from other or has no parent, root
    // is not above the leaf, and the leaf must stay where it was.
    root.SetLocalPosition(root.localPosition() + Vec3(0.5f, 0, 0));
    ExpectFresh(leaf, std::string(c.name) + ", then root moved");
  }
}

TEST_F(TransformCacheTest, ALeafReadAloneStillHearsOfChangesAbove) {
  engine::World& world = engine.world();
  Transform& root = world.CreateObject("root").transform();
  Transform& mid = world.CreateObject("mid").transform();
  Transform& leaf = world.CreateObject("leaf").transform();
  mid.SetParent(&root, false);
  leaf.SetParent(&mid, false);
  leaf.SetLocalPosition({0, 0, 1});
  // Only the leaf is ever read: nothing above keeps a value of its own.
  for (int i = 1; i <= 3; ++i) {
    // From the second round on, root changes again without having been read since its last change.
    // Marking nodes as stale must not stop at one that is already stale, or the leaf would keep
    // its old position. For i = 2 the leaf answers (2, 0, 1).
    root.SetLocalPosition({static_cast<float>(i), 0, 0});
    EXPECT_EQ(leaf.position(), Vec3(static_cast<float>(i), 0, 1));
  }
}

TEST_F(TransformCacheTest, ThePlacementStampChangesExactlyWhenThePlacementMayHave) {
  engine::World& world = engine.world();
  Transform& root = world.CreateObject("root").transform();
  Transform& leaf = world.CreateObject("leaf").transform();
  Transform& apart = world.CreateObject("apart").transform();
  leaf.SetParent(&root, false);
  const auto first = leaf.placementStamp();
  EXPECT_EQ(leaf.placementStamp(), first);
  apart.SetLocalPosition({1, 0, 0});
  EXPECT_EQ(leaf.placementStamp(), first) << "a node elsewhere moved";
  root.SetLocalPosition({1, 0, 0});
  // Taken anew after root's move, so the next check shows the effect of the leaf's own change
  // alone.
  const auto second = leaf.placementStamp();
  EXPECT_NE(second, first) << "the parent moved";
  // A change of scale counts as a change of placement, even though the leaf's position stays the
  // same.
  leaf.SetLocalScale({2, 2, 2});
  EXPECT_NE(leaf.placementStamp(), second) << "the node itself changed";
  EXPECT_NE(apart.placementStamp(), leaf.placementStamp()) << "stamps are unique among nodes";
}

}  // namespace
