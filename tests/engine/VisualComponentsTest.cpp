// The visual components as content places them, and the particle simulation.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/AssetStreaming.h"
#include "engine/reflect/ContentError.h"
#include "engine/visual/BlobShadow.h"
#include "engine/visual/ParticleEmitter.h"
#include "engine/visual/PrimitiveMesh.h"
#include "engine/visual/TrackLook.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/EngineFixture.h"

namespace {

using testing_support::EngineFixture;
using testing_support::TempContent;

// Covers two separate things: binding scene content to visual components, and how particles are
// emitted, move and expire. The content tests write a scene as JSON into a temporary folder, build
// it, and look at the component fields or at the text of the error. The particle tests set up an
// emitter in code, run a counted number of frames and inspect the live particles. Their expected
// numbers rest on 60 frames a second, so a different step would change them.
class VisualContentTest : public EngineFixture {
 protected:
  TempContent content;
};

TEST_F(VisualContentTest, ComponentsBindTheirFieldsByName) {
  content.Write("Scenes/Look", R"({"kind": "scene", "objects": [
    {"name": "Coin", "components": [
      {"type": "PrimitiveMesh", "fields": {"shape": "cylinder", "color": [0.2, 0.8, 0.3], "unlit": true}},
      {"type": "BlobShadow", "fields": {"radius": 0.4, "opacity": 0.5, "fadeHeight": 2}},
      {"type": "ParticleEmitter", "fields": {"burst": 12, "look": "disc", "colors": [[1, 0, 0], [0, 1, 0]]}}]},
    {"name": "Road", "components": [{"type": "TrackLook", "fields": {"width": 8, "lanes": 4}}]}]})");
  engine::Scene& scene = engine.world().OpenScene(engine::AssetStreaming::Current().BuildSceneNow("Scenes/Look"));
  const engine::Object& coin = *scene.Find("Coin");
  const auto& mesh = *coin.GetComponent<engine::PrimitiveMesh>();
  EXPECT_EQ(mesh.shape.shape, engine::PrimitiveShape::Cylinder);
  // The content gives three numbers; alpha is filled in as 1.
  EXPECT_EQ(mesh.color, (engine::Color{0.2f, 0.8f, 0.3f, 1}));
  EXPECT_TRUE(mesh.unlit);
  EXPECT_FLOAT_EQ(coin.GetComponent<engine::BlobShadow>()->radius, 0.4f);
  const auto& emitter = *coin.GetComponent<engine::ParticleEmitter>();
  EXPECT_EQ(emitter.burst, 12);
  EXPECT_EQ(emitter.look.look, engine::ParticleLook::Disc);
  EXPECT_EQ(emitter.colors.size(), 2u);
  EXPECT_FLOAT_EQ(scene.Find("Road")->GetComponent<engine::TrackLook>()->width, 8);
}

// One faulty component: its type, its fields as raw JSON, and a word the error must contain.
struct BadValue {
  const char* component;
  const char* fields;
  const char* mentions;
};

class VisualContentErrorTest : public VisualContentTest, public ::testing::WithParamInterface<BadValue> {};

TEST_P(VisualContentErrorTest, AnUnknownNameIsAClearErrorWithTheObject) {
  // The fields are pasted in as they are, so each case must supply a complete JSON object.
  content.Write("Scenes/Bad",
                std::string(R"({"kind": "scene", "objects": [{"name": "Thing", "components": [{"type": ")") +
                    GetParam().component + R"(", "fields": )" + GetParam().fields + "}]}]}");
  try {
    (void)engine::AssetStreaming::Current().BuildSceneNow("Scenes/Bad");
    FAIL() << "no error";
  } catch (const engine::ContentError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("Thing"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().mentions), std::string::npos) << message;
  }
}

// A wrong name, a number where a name belongs, and a wrong name in another component. The first
// expects the bad value in the message, the other two the field.
INSTANTIATE_TEST_SUITE_P(Values, VisualContentErrorTest,
                         ::testing::Values(BadValue{"PrimitiveMesh", R"({"shape": "cube"})", "cube"},
                                           BadValue{"PrimitiveMesh", R"({"shape": 2})", "shape"},
                                           BadValue{"ParticleEmitter", R"({"look": "star"})", "look"}));

TEST(PrimitiveShapeNames, EveryShapeReadsBackFromItsName) {
  for (auto shape : {engine::PrimitiveShape::Box, engine::PrimitiveShape::Sphere, engine::PrimitiveShape::Cylinder,
                     engine::PrimitiveShape::Capsule, engine::PrimitiveShape::Plane}) {
    EXPECT_EQ(engine::PrimitiveShapeFromName(engine::NameOf(shape)), shape);
  }
  // Names are case sensitive, and an unknown one gives an empty optional instead of throwing.
  EXPECT_FALSE(engine::PrimitiveShapeFromName("Box").has_value());
}

class ParticleTest : public EngineFixture {
 protected:
  // Takes the engine as a parameter so that the seed test can pass its own. The fields are set
  // after the component is added, which works because nothing is emitted before the first update.
  engine::ParticleEmitter& MakeEmitter(engine::Engine& e, int burst, float rate = 0) {
    engine::Object& o = e.world().CreateObject("Sparks");
    o.transform().SetPosition({1, 2, 3});
    auto& emitter = o.AddComponent<engine::ParticleEmitter>();
    emitter.burst = burst;
    emitter.rate = rate;
    emitter.lifetime = 1;
    emitter.colors = {engine::Color::Red(), engine::Color::Green()};
    return emitter;
  }
};

TEST_F(ParticleTest, BurstAtTheFirstUpdateThenRateThenExpiry) {
  auto& emitter = MakeEmitter(engine, 10, 30);
  emitter.duration = 0.5f;
  EXPECT_TRUE(emitter.particles().empty());
  Frames(1);
  // The burst, plus the rate's share of the first frame (0.5 of a particle: none yet).
  EXPECT_EQ(emitter.particles().size(), 10u);
  for (const engine::Particle& p : emitter.particles()) {
    EXPECT_GT(glm::length(p.velocity), 0.0f);
    EXPECT_LE(glm::distance(p.position, engine::Vec3(1, 2, 3)), 0.2f);
  }
  Frames(29);  // 0.5 s: about 15 more from the rate
  // 30 frames are 0.5 s, and 30 a second over that time gives 15 on top of the burst of 10. None
  // has reached its 1 s lifetime yet. One either way allows for rounding in the summed time.
  EXPECT_NEAR(static_cast<double>(emitter.particles().size()), 25.0, 1.0);
  // This reaches 2 s, while the last particle was emitted at about 0.5 s and is gone by about 1.5
  // s.
  Frames(90);  // all lived at most 1 s and the emission stopped at 0.5 s
  EXPECT_TRUE(emitter.particles().empty());
}

// A delay holds the burst and the rate back, counted from being enabled each time.
TEST_F(ParticleTest, ADelayHoldsTheBurstAndTheRateBack) {
  auto& emitter = MakeEmitter(engine, 10, 30);
  emitter.delay = 0.5f;
  emitter.duration = 0.5f;
  Frames(30);  // 0.5 s at 60 frames a second: not yet
  EXPECT_TRUE(emitter.particles().empty());
  Frames(1);
  EXPECT_EQ(emitter.particles().size(), 10u);
  Frames(29);  // the rate runs its 0.5 s from the burst on
  EXPECT_NEAR(static_cast<double>(emitter.particles().size()), 25.0, 1.0);
  emitter.SetEnabled(false);
  emitter.SetEnabled(true);
  // About 0.17 s, well short of the 0.5 s delay, so an empty list shows that enabling restarted
  // the delay.
  Frames(10);
  EXPECT_TRUE(emitter.particles().empty());
}

TEST_F(ParticleTest, TheCapHoldsAndAReEnableStartsAfresh) {
  auto& emitter = MakeEmitter(engine, 500);
  emitter.maxParticles = 64;
  Frames(1);
  EXPECT_EQ(emitter.particles().size(), 64u);
  emitter.SetEnabled(false);
  emitter.SetEnabled(true);
  // Checked before any frame runs: the old particles are dropped by the re-enable itself, and the
  // next frame brings a new burst, again cut from 500 to 64.
  EXPECT_TRUE(emitter.particles().empty());
  Frames(1);
  EXPECT_EQ(emitter.particles().size(), 64u);
}

TEST_F(ParticleTest, GravityPullsDownAndFadeEndsAtTheEndOfLife) {
  auto& emitter = MakeEmitter(engine, 1);
  emitter.direction = {0, 1, 0};
  // With no spread and no drag, gravity alone changes the velocity, so after 60 frames, or 1 s, it
  // has dropped by exactly one times gravity. The lifetime of 10 keeps the particle alive for
  // front().
  emitter.spread = 0;
  emitter.drag = 0;
  emitter.lifetime = 10;
  Frames(1);
  const float upward = emitter.particles().front().velocity.y;
  Frames(60);
  EXPECT_NEAR(emitter.particles().front().velocity.y, upward - emitter.gravity * 1.0f, 0.05f);
  engine::Particle p;
  p.lifetime = 2;
  p.age = 0.5f;
  EXPECT_FLOAT_EQ(p.Fade(), 1);
  // At age 1.75 of 2 an eighth of the life is left and the fade is half, which fits a fade over
  // the last quarter; at 0.5 it has not begun.
  p.age = 1.75f;
  EXPECT_NEAR(p.Fade(), 0.5f, 1e-5f);
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticles) {
  // Each run has its own engine and data folder, so nothing carries over but the seed. The
  // positions are copied out before the shutdown.
  const auto run = [this](std::uint64_t seed) {
    testing_support::TempFolder data;
    engine::Engine e({.dataFolder = data.path(), .seed = seed, .logToStderr = false});
    auto& emitter = MakeEmitter(e, 20, 10);
    e.RunFrames(30, kStep);
    std::vector<engine::Vec3> positions;
    for (const engine::Particle& p : emitter.particles()) positions.push_back(p.position);
    e.world().Shutdown();
    return positions;
  };
  const auto a = run(7);
  // Compared exactly, without tolerance: equal seeds must repeat every random draw in the same
  // order.
  EXPECT_EQ(a, run(7));
  EXPECT_NE(a, run(8));
}

}  // namespace
