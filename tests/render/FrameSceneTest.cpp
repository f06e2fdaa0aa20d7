// What a frame shows, read from the world without a graphics context.
#include <gtest/gtest.h>

#include "app/demo/DemoScene.h"
#include "engine/camera/Camera.h"
#include "engine/track/Track.h"
#include "engine/visual/BlobShadow.h"
#include "engine/visual/ParticleEmitter.h"
#include "engine/visual/PrimitiveMesh.h"
#include "render/FrameScene.h"
#include "tests/support/EngineFixture.h"

namespace {

using render::Vec3;

// Builds small worlds, takes one snapshot of each with CollectFrameScene and checks what got into
// it: meshes, camera, shadows, tracks and particles. Mesh and Caster place the objects, and a test
// then reads the snapshot's lists. The shadow tests index theirs in the order the casters were
// made, so a new caster belongs after the existing ones. Where emitters or the demo scenes are
// involved, frames run before the snapshot.
class FrameSceneTest : public testing_support::EngineFixture {
 protected:
  engine::Object& Mesh(const char* name, engine::PrimitiveShape shape, Vec3 at, Vec3 scale = Vec3(1.0f),
                       engine::Transform* parent = nullptr) {
    engine::Object& o = engine.world().CreateObject(name, parent);
    // Position and scale are local, so with a parent they are relative to it. Caster sets a world
    // position instead.
    o.transform().SetLocalPosition(at);
    o.transform().SetLocalScale(scale);
    o.AddComponent<engine::PrimitiveMesh>().shape.shape = shape;
    return o;
  }
  engine::Object& Caster(Vec3 at) {
    engine::Object& o = engine.world().CreateObject("Caster");
    o.transform().SetPosition(at);
    auto& shadow = o.AddComponent<engine::BlobShadow>();
    shadow.radius = 0.5f;
    shadow.opacity = 0.4f;
    // With these values the opacity falls evenly from 0.4 on the ground to nothing at 4 above it.
    shadow.fadeHeight = 4;
    return o;
  }
};

// Each mesh has a different shape, so the one that is left can be recognised. The capsule is
// active itself and is hidden only through its parent.
TEST_F(FrameSceneTest, HiddenObjectsAreLeftOutAndTheMainCameraWins) {
  Mesh("Shown", engine::PrimitiveShape::Box, {0, 0, 0});
  Mesh("Hidden", engine::PrimitiveShape::Sphere, {0, 0, 0}).SetActive(false);
  engine::Object& parent = engine.world().CreateObject("Hidden parent");
  Mesh("Child", engine::PrimitiveShape::Capsule, {0, 0, 0}, Vec3(1.0f), &parent.transform());
  parent.SetActive(false);
  engine::Object& other = engine.world().CreateObject("Other camera");
  // This camera is made first, so taking whichever camera comes first would give 40 instead of 55.
  other.AddComponent<engine::Camera>().fieldOfView = 40;
  engine::Object& main = engine.world().CreateObject("Main camera");
  main.SetTag(std::string(engine::Camera::kMainCameraTag));
  main.transform().SetPosition({1, 2, 3});
  main.AddComponent<engine::Camera>().fieldOfView = 55;

  const render::FrameScene scene = render::CollectFrameScene(engine.world());
  ASSERT_EQ(scene.meshes.size(), 1u);
  EXPECT_EQ(scene.meshes[0].shape, engine::PrimitiveShape::Box);
  EXPECT_TRUE(scene.camera.found);
  EXPECT_FLOAT_EQ(scene.camera.fieldOfView, 55);
  EXPECT_EQ(scene.camera.position, Vec3(1, 2, 3));
}

TEST_F(FrameSceneTest, AShadowLiesOnTheHighestGroundBelowAndFadesWithHeight) {
  Mesh("Floor", engine::PrimitiveShape::Plane, {0, 0, 0});
  Mesh("Step", engine::PrimitiveShape::Box, {0, 0.5f, 0}, {2, 1, 2});  // top at 1
  Mesh("Overhead", engine::PrimitiveShape::Box, {0, 6, 0});            // above: ignored
  engine::Object& onStep = Caster({0.5f, 1, 0.5f});
  Mesh("Own part", engine::PrimitiveShape::Box, {0, -0.4f, 0}, Vec3(0.3f), &onStep.transform());  // ignored
  Caster({3, 2, 0});      // over the floor, 2 up: half faded
  Caster({30, 9, 0});     // over nothing: at its own height
  Caster({0.8f, 10, 0});  // too high above the step: gone

  const render::FrameScene scene = render::CollectFrameScene(engine.world());
  ASSERT_EQ(scene.shadows.size(), 3u);
  EXPECT_NEAR(scene.shadows[0].center.y, 1.0f, 0.05f);
  EXPECT_FLOAT_EQ(scene.shadows[0].opacity, 0.4f);
  EXPECT_NEAR(scene.shadows[1].center.y, 0.0f, 0.05f);
  EXPECT_NEAR(scene.shadows[1].opacity, 0.2f, 1e-5f);
  EXPECT_LT(scene.shadows[1].radius, 0.5f);
  EXPECT_NEAR(scene.shadows[2].center.y, 9.0f, 0.05f);
}

TEST_F(FrameSceneTest, AShadowOverATrackLiesOnItsSurface) {
  engine::Object& road = engine.world().CreateObject("Road");
  road.transform().SetPosition({0, 2, 0});
  // The points are relative to the road object, which stands at y 2, so the surface in the world
  // is at 2 and not at 0.
  road.AddComponent<engine::Track>().SetPoints({{{0, 0, 0}}, {{0, 0, 50}}});
  Caster({1, 2.5f, 10});
  Caster({9, 2.5f, 10});  // beside the track (default width 6)
  const render::FrameScene scene = render::CollectFrameScene(engine.world());
  ASSERT_EQ(scene.tracks.size(), 1u);
  EXPECT_EQ(scene.tracks[0].look, nullptr);
  ASSERT_EQ(scene.shadows.size(), 2u);
  EXPECT_NEAR(scene.shadows[0].center.y, 2.0f, 0.05f);
  // x 9 is beyond the track's half width of 3, so there is no ground below and the shadow stays at
  // the caster's own 2.5.
  EXPECT_NEAR(scene.shadows[1].center.y, 2.5f, 0.05f);
}

// Steps shallower than a shadow: the disc stays on the top its centre is over, moved
// back from the risers and no wider than the step; a thin tile on a track or a box
// wider than the disc leaves it as it is.
TEST_F(FrameSceneTest, AShadowStaysOnTheStepItLiesOn) {
  constexpr float kDepth = 0.667f;
  constexpr float kRise = 0.385f;
  for (int i = 0; i < 4; ++i) {
    const float top = kRise * static_cast<float>(i + 1);
    Mesh("Step", engine::PrimitiveShape::Box, {0, top / 2, kDepth * static_cast<float>(i)}, {6, top, kDepth});
  }
  engine::Object& road = engine.world().CreateObject("Road");
  road.transform().SetPosition({20, 0, 0});
  road.AddComponent<engine::Track>().SetPoints({{{0, 0, -20}}, {{0, 0, 20}}});
  Mesh("Tile", engine::PrimitiveShape::Box, {20, 0.015f, 0}, {0.75f, 0.03f, 0.8f});
  Mesh("Stage", engine::PrimitiveShape::Box, {-20, 0.5f, 0}, {6, 1, 6});

  // Over the second step's front edge (the climb's line), feet a little above it.
  const float front = kDepth * 0.5f + 0.02f;
  Caster({0, 2 * kRise + 0.1f, front});
  Caster({20.1f, 0.03f, 0.1f});  // on the tile
  Caster({-19.5f, 1.0f, 0.5f});  // in the middle of a wide box
  const render::FrameScene scene = render::CollectFrameScene(engine.world());
  ASSERT_EQ(scene.shadows.size(), 3u);

  const render::ShadowItem& step = scene.shadows[0];
  EXPECT_NEAR(step.center.y, 2 * kRise, 0.05f);
  EXPECT_LE(step.radius, kDepth / 2 + 1e-4f);
  EXPECT_GE(step.center.z - step.radius, kDepth * 0.5f - 1e-4f) << "hangs over the step below";
  EXPECT_LE(step.center.z + step.radius, kDepth * 1.5f + 1e-4f) << "goes into the step above";

  for (int k : {1, 2}) {
    EXPECT_NEAR(scene.shadows[k].radius, 0.5f, 1e-4f) << "shadow " << k;
  }
  EXPECT_NEAR(scene.shadows[1].center.x, 20.1f, 1e-5f);
  EXPECT_NEAR(scene.shadows[2].center.x, -19.5f, 1e-5f);
}

TEST_F(FrameSceneTest, ParticlesOfEnabledEmittersOnly) {
  engine::Object& a = engine.world().CreateObject("A");
  a.AddComponent<engine::ParticleEmitter>().burst = 5;
  engine::Object& b = engine.world().CreateObject("B");
  b.AddComponent<engine::ParticleEmitter>().burst = 7;
  // The frame gives both emitters time to burst before one is disabled. The snapshot must then
  // hold 5 particles, not 12.
  Frames(1);
  b.GetComponent<engine::ParticleEmitter>()->SetEnabled(false);
  const render::FrameScene scene = render::CollectFrameScene(engine.world());
  EXPECT_EQ(scene.particles.size(), 5u);
}

TEST_F(FrameSceneTest, TheDemoSceneShowsItsParts) {
  const auto parts = ledgerdash::OpenDemoScene(engine.world());
  Frames(2);
  const render::FrameScene scene = render::CollectFrameScene(engine.world());
  EXPECT_TRUE(scene.camera.found);
  EXPECT_EQ(scene.tracks.size(), 1u);
  // Meshes and shadows have lower bounds, so the scene may gain some. Tracks and particles are
  // exact, and another emitter would change the count.
  EXPECT_GT(scene.meshes.size(), 60u);
  EXPECT_GE(scene.shadows.size(), 10u);
  EXPECT_EQ(scene.particles.size(), 120u);
  ASSERT_NE(parts.runner, nullptr);
}

// The builders put together only the parts asked for; the runner carries a paper stack
// as high as its debt, and none out of debt.
TEST_F(FrameSceneTest, TheDemoBuildersMakeOnlyTheirParts) {
  struct Case {
    float debt;
    std::size_t papers;
  };
  // The stack is ten papers at full debt and in proportion below that: 0.5 gives 5.
  for (const Case c : {Case{0, 0}, Case{0.5f, 5}, Case{1, 10}}) {
    auto owned = engine.world().NewScene("Runner");
    const ledgerdash::DemoTrack track = ledgerdash::AddDemoTrack(*owned);
    const engine::TrackSample at = track.At(8);
    engine::Object& runner = ledgerdash::AddDemoRunner(*owned, at.position, at.rotation, c.debt);
    ledgerdash::AddDemoCamera(*owned, at);
    // The scene is filled while still outside the world and then handed over. `owned` must not be
    // used after this, so the papers are counted through the runner's scene.
    engine.world().OpenScene(std::move(owned));
    Frames(2);
    std::size_t papers = 0;
    for (const auto& object : runner.scene().objects()) papers += object->name() == "Paper";
    EXPECT_EQ(papers, c.papers) << c.debt;
    const render::FrameScene scene = render::CollectFrameScene(engine.world());
    EXPECT_TRUE(scene.camera.found);
    // One track in each round also shows that opening a scene replaces the one from the round
    // before.
    EXPECT_EQ(scene.tracks.size(), 1u);
    EXPECT_EQ(scene.meshes.size(), 12u + c.papers) << "ground, eleven body parts and the papers";
    EXPECT_EQ(scene.shadows.size(), 1u);
    EXPECT_TRUE(scene.particles.empty());
  }
}

}  // namespace

// A camera behind and above the start of a straight track, looking down the run as the
// game camera does: what lies on the track just ahead of it (passed by a runner six
// units on) fades out, the rest keeps its colour.
class NearFadeTest : public FrameSceneTest {
 protected:
  void SetUp() override {
    engine::Object& road = engine.world().CreateObject("Road");
    road.AddComponent<engine::Track>().SetPoints({{{0, 0, 0}}, {{0, 0, 100}}});
    engine::Object& camera = engine.world().CreateObject("Camera");
    camera.SetTag(std::string(engine::Camera::kMainCameraTag));
    camera.transform().SetPosition({0, 5, 4});
    camera.transform().SetRotation(engine::QuatFromEuler(Vec3(25, 0, 0)));
    cameraComponent = &camera.AddComponent<engine::Camera>();
  }
  // The alpha the frame gives the mesh named `name`.
  static float AlphaOf(const render::FrameScene& scene, const engine::World& world, const char* name) {
    std::size_t index = 0;
    for (const auto& open : world.openScenes()) {
      for (const auto& object : open->objects()) {
        if (!object->GetComponent<engine::PrimitiveMesh>()) continue;
        if (object->name() == name) return scene.meshes.at(index).color.a;
        ++index;
      }
    }
    ADD_FAILURE() << "no mesh " << name;
    return -1;
  }
  engine::Camera* cameraComponent = nullptr;
};

TEST_F(NearFadeTest, ObjectsOnTheTrackNearTheCameraFadeTheRestStays) {
  struct Case {
    const char* name;
    Vec3 at;  // on the ground; the camera stands over z = 4
    Vec3 scale;
    float minAlpha, maxAlpha;
    engine::PrimitiveShape shape = engine::PrimitiveShape::Box;
  };
  const Case cases[] = {
      {"passed box", {-1.5f, 0.5f, 6.5f}, Vec3(1, 2, 1), 0, 0},  // 2.5 ahead: gone
      {"half way", {0, 0.5f, 8.25f}, Vec3(1), 0.3f, 0.7f},       // between the bounds
      {"beside the runner", {1.5f, 0.5f, 9.5f}, Vec3(1), 1, 1},
      {"high up", {0, 4.5f, 9.5f}, Vec3(0.3f), 1, 1},  // a head as far ahead as its feet
      {"far ahead", {0, 0.5f, 30}, Vec3(1), 1, 1},
      // Off the track, and too big to be a level object:
      {"scenery beside", {8, 0.5f, 6.5f}, Vec3(1), 1, 1},
      {"ground plane", {0, -0.5f, 6.5f}, Vec3(3, 1, 3), 1, 1, engine::PrimitiveShape::Plane},
  };
  for (const Case& c : cases) {
    engine::Object& o = Mesh(c.name, c.shape, c.at, c.scale);
    o.GetComponent<engine::PrimitiveMesh>()->color = engine::Color(0.7f, 0.2f, 0.2f, 1.0f);
  }
  const render::FrameScene scene = render::CollectFrameScene(engine.world());
  for (const Case& c : cases) {
    const float alpha = AlphaOf(scene, engine.world(), c.name);
    EXPECT_GE(alpha, c.minAlpha) << c.name;
    EXPECT_LE(alpha, c.maxAlpha) << c.name;
  }

  // Seen from straight above (the level's map) nothing fades.
  cameraComponent->orthographicSize = 20;
  const render::FrameScene map = render::CollectFrameScene(engine.world());
  EXPECT_EQ(AlphaOf(map, engine.world(), "passed box"), 1.0f);
}

TEST_F(NearFadeTest, ThePartsOfOneObjectAndItsShadowFadeTogether) {
  // A gate whose posts stand a unit before and after its middle, half way through its
  // fade: both posts take the middle's share, and a see-through curtain keeps its own
  // alpha under it.
  engine::Object& gate = engine.world().CreateObject("Gate");
  gate.transform().SetPosition({0, 1, 8.25f});
  Mesh("front post", engine::PrimitiveShape::Box, {0, 0, -0.95f}, {1, 2, 0.1f}, &gate.transform());
  Mesh("back post", engine::PrimitiveShape::Box, {0, 0, 0.95f}, {1, 2, 0.1f}, &gate.transform());
  Mesh("curtain", engine::PrimitiveShape::Box, {0, 0, 0}, {1, 2, 2}, &gate.transform())
      .GetComponent<engine::PrimitiveMesh>()
      ->color = engine::Color(0.2f, 0.8f, 0.3f, 0.5f);
  Caster({0, 0, 8.25f});
  Caster({0, 0, 6});  // passed: no shadow is left

  const render::FrameScene scene = render::CollectFrameScene(engine.world());
  const float front = AlphaOf(scene, engine.world(), "front post");
  EXPECT_GT(front, 0.2f);
  EXPECT_LT(front, 0.8f);
  EXPECT_FLOAT_EQ(AlphaOf(scene, engine.world(), "back post"), front);
  EXPECT_FLOAT_EQ(AlphaOf(scene, engine.world(), "curtain"), 0.5f * front);
  ASSERT_EQ(scene.shadows.size(), 1u);
  EXPECT_NEAR(scene.shadows[0].opacity, 0.4f * front, 1e-5f);
}
