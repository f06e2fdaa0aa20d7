// The endings of a shipped level, played to their end headless and checked from the
// world as a player would see it through the main camera: where the runner sits, what
// the cage holds, where the camera is, what is in view at phone shapes, what overlaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "engine/camera/Camera.h"
#include "engine/device/Storage.h"
#include "engine/visual/PrimitiveMesh.h"
#include "hud/Ending.h"
#include "engine/visual/ParticleEmitter.h"
#include "runner/Minion.h"
#include "runner/StairsManager.h"
#include "runner/Player.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec3;

const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

// Phone shapes: portrait 720x1280 and 1170x2532, landscape 2532x1170.
constexpr std::array<float, 3> kAspects = {720.0f / 1280.0f, 1170.0f / 2532.0f, 2532.0f / 1170.0f};

struct Box {
  Vec3 min{1e9f};
  Vec3 max{-1e9f};
  [[nodiscard]] bool empty() const { return min.x > max.x; }
  void Add(Vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  [[nodiscard]] Vec3 centre() const { return (min + max) * 0.5f; }
  [[nodiscard]] bool Overlaps(const Box& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y && min.z < o.max.z &&
           o.min.z < max.z;
  }
  [[nodiscard]] bool FootprintInside(const Box& o) const {
    return min.x >= o.min.x && max.x <= o.max.x && min.z >= o.min.z && max.z <= o.max.z;
  }
};

// The world box of every shown primitive under `root` (the unit shapes of the renderer).
void AddMeshes(const engine::Transform& root, Box& box) {
  if (!root.object().activeInHierarchy()) return;
  if (const auto* mesh = root.object().GetComponent<engine::PrimitiveMesh>()) {
    Vec3 half(0.5f);
    const engine::PrimitiveShape shape = mesh->shape.shape;
    if (shape == engine::PrimitiveShape::Capsule || shape == engine::PrimitiveShape::Cylinder) half.y = 1.0f;
    if (shape == engine::PrimitiveShape::Plane) half = Vec3(5, 0, 5);
    const engine::Mat4 m = root.localToWorld();
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
      box.Add(Vec3(m * engine::Vec4(corner, 1.0f)));
    }
  }
  for (const engine::Transform* child : root.children()) AddMeshes(*child, box);
}
Box MeshBox(const engine::Transform& root) {
  Box box;
  AddMeshes(root, box);
  return box;
}

// What the main camera shows.
struct View {
  Vec3 eye{0.0f};
  engine::Quat rotation = engine::kIdentityRotation;
  float fieldOfView = 60;

  // Whether `p` lies inside the picture of the given aspect (width / height), at least
  // `margin` (a share of the half-size) inside its edges.
  [[nodiscard]] bool Sees(Vec3 p, float aspect, float margin = 0.02f) const {
    const Vec3 local = glm::inverse(rotation) * (p - eye);
    if (local.z <= 0.3f) return false;
    const float tanY = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float x = local.x / (local.z * tanY * aspect);
    const float y = local.y / (local.z * tanY);
    return std::abs(x) <= 1 - margin && std::abs(y) <= 1 - margin;
  }
  [[nodiscard]] bool SeesBox(const Box& b, float aspect) const {
    for (int i = 0; i < 8; ++i) {
      if (!Sees(Vec3((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z), aspect)) {
        return false;
      }
    }
    return true;
  }
};

View MainView(engine::World& world) {
  View view;
  for (engine::Camera* camera : world.FindAll<engine::Camera>()) {
    if (!camera->object().CompareTag("MainCamera")) continue;
    view.eye = camera->transform().position();
    view.rotation = camera->transform().rotation();
    view.fieldOfView = camera->fieldOfView;
  }
  return view;
}

// Steers with an autopilot and looks at the world before every frame.
class Watching : public ledgerdash::Steering {
 public:
  Watching(std::string_view pilot, std::function<void(double)> look)
      : pilot_(ledgerdash::MakeAutopilot(pilot)), look_(std::move(look)) {}
  void BeginLevel(std::int32_t playIndex) override { pilot_->BeginLevel(playIndex); }
  void Steer(double levelTime, std::vector<engine::TimedPointerReport>& out) override {
    look_(levelTime);
    pilot_->Steer(levelTime, out);
  }

 private:
  std::unique_ptr<ledgerdash::Steering> pilot_;
  std::function<void(double)> look_;
};

class EndingStagingTest : public ::testing::Test {
 protected:
  // Plays catalogue level `level` with `pilot` until `untilSeconds` after the tap,
  // calling `look` before every frame.
  void Play(int level, std::string_view pilot, double untilSeconds, const std::function<void(double)>& look) {
    const std::string save = R"({"gameData": {"level": )" + std::to_string(level) +
                             R"(, "reviewPromptRequested": false, "playedTutorialScenes": []}})";
    ASSERT_TRUE(engine::WriteFileAtomically(data.path() / "Player.json", save).ok);
    session = std::make_unique<ledgerdash::GameSession>(
        ledgerdash::SessionSettings{.contentFolder = kContent, .dataFolder = data.path()});
    std::string error;
    ASSERT_TRUE(session->Boot(error)) << error;
    ASSERT_TRUE(session->RunUntilLevelLoaded(60 * 60));
    ledgerdash::LevelRunner runner(*session);
    Watching watching(pilot, look);
    ASSERT_TRUE(runner.PlayUntil(1, watching, untilSeconds, error)) << error;
  }
  engine::World& world() { return session->engine().world(); }
  Player& runner() { return *Player::Instance(); }
  engine::Object* Find(std::string_view name) {
    for (const auto& scene : world().openScenes()) {
      if (engine::Object* o = scene->Find(name)) return o;
    }
    return nullptr;
  }
  engine::Transform& body() { return *runner().transform().Find("Pose"); }
  engine::Transform& chair() { return Find("Chair")->transform(); }
  // The runner's hips rest on the chair's seat: over the cushion, at its height.
  void ExpectSeated(const char* ending) {
    const engine::Transform* hips = body().Find("Seat");
    const engine::Transform* seat = chair().Find("Seat");
    ASSERT_TRUE(hips && seat);
    const Vec3 local = seat->InverseTransformPoint(hips->position());
    EXPECT_NEAR(local.y, 0, 0.12f) << ending;
    EXPECT_LT(std::abs(local.x), 0.4f) << ending;
    EXPECT_LT(std::abs(local.z), 0.45f) << ending;
  }

  testing_support::TempFolder data;
  std::unique_ptr<ledgerdash::GameSession> session;
};

// Whether `p` lies inside a shown primitive under `root` (boxes only: what stairs are).
bool InsideABox(const engine::Transform& root, Vec3 p) {
  if (!root.object().activeInHierarchy()) return false;
  if (const auto* mesh = root.object().GetComponent<engine::PrimitiveMesh>();
      mesh && mesh->shape.shape == engine::PrimitiveShape::Box) {
    const Vec3 local = Vec3(root.worldToLocal() * engine::Vec4(p, 1.0f));
    if (std::abs(local.x) < 0.5f && std::abs(local.y) < 0.5f && std::abs(local.z) < 0.5f) return true;
  }
  for (const engine::Transform* child : root.children()) {
    if (InsideABox(*child, p)) return true;
  }
  return false;
}

// Level 3 of the catalogue (the first after the tutorials) reaches each ending with
// one autopilot; the times are a little past the end screen's appearance.
TEST_F(EndingStagingTest, SuccessSeatsTheRunnerOnTheChairWithTheShowcaseInView) {
  Play(3, "seek-money", 26.5, [](double) {});
  ExpectSeated("success");
  // It sits facing back down the track, towards the camera's side.
  const Vec3 facing = runner().transform().forward();
  const Vec3 toCamera = MainView(world()).eye - runner().transform().position();
  EXPECT_GT(glm::dot(glm::vec2(facing.x, facing.z), glm::vec2(toCamera.x, toCamera.z)), 0);
  const Ending* showcase = world().FindFirst<Ending>();
  ASSERT_NE(showcase, nullptr);
  int shown = 0;
  const View view = MainView(world());
  for (const auto& treasure : showcase->objectsToActivate) {
    if (!treasure->activeSelf()) continue;
    ++shown;
    for (const float aspect : kAspects)
      EXPECT_TRUE(view.SeesBox(MeshBox(treasure->transform()), aspect)) << treasure->name() << " at " << aspect;
  }
  EXPECT_GE(shown, 1);
  for (const float aspect : kAspects) EXPECT_TRUE(view.SeesBox(MeshBox(body()), aspect)) << aspect;
}

TEST_F(EndingStagingTest, JailDropsTheCageSquareOverTheSeatedRunnerInView) {
  Play(3, "left", 25.0, [](double) {});
  ExpectSeated("jail");
  const engine::Object* cage = Find("Jail");
  ASSERT_TRUE(cage && cage->activeInHierarchy());
  const Box cageBox = MeshBox(cage->transform());
  EXPECT_NEAR(cageBox.min.y, 0, 0.05f);  // landed
  EXPECT_TRUE(MeshBox(body()).FootprintInside(cageBox));
  EXPECT_TRUE(MeshBox(chair()).FootprintInside(cageBox));
  const View view = MainView(world());
  for (const float aspect : kAspects) EXPECT_TRUE(view.SeesBox(cageBox, aspect)) << aspect;
}

TEST_F(EndingStagingTest, TheFightsMinionsStandOffTheRunnerAndStayInView) {
  int fightFrames = 0;
  Play(3, "stay", 29.0, [&](double) {
    if (!Player::Instance()) return;
    // The runner's torso is an upright capsule about its spine; a minion's body and
    // fists must stay outside it.
    const engine::Vec3 spine = body().Find("Spine")->position();
    const auto apart = [&](engine::Vec3 p) { return glm::length(glm::vec2(p.x - spine.x, p.z - spine.z)); };
    for (Minion* minion : world().FindAll<Minion>()) {
      const std::int64_t frame = session->engine().time().frameCount();
      EXPECT_GT(apart(minion->transform().position()), 0.23f + 0.28f)
          << minion->object().name() << " at frame " << frame;
      for (const engine::Transform* part : minion->transform().children()) {
        if (const engine::Transform* fist = part->Find("Fist")) {
          EXPECT_GT(apart(fist->position()), 0.23f + 0.09f) << minion->object().name() << " at frame " << frame;
        }
      }
      if (minion->transform().position().z > runner().transform().position().z - 3 && runner().Money() < 0)
        ++fightFrames;
    }
  });
  EXPECT_GT(fightFrames, 60);
  const View view = MainView(world());
  const std::vector<Minion*> minions = world().FindAll<Minion>();
  ASSERT_EQ(minions.size(), 2u);
  for (Minion* minion : minions) {
    // Every part stands on the ground with its minion: the legs reach it.
    EXPECT_NEAR(MeshBox(minion->transform()).min.y, 0, 0.1f) << minion->object().name();
    for (const float aspect : kAspects)
      EXPECT_TRUE(view.SeesBox(MeshBox(minion->transform()), aspect)) << minion->object().name() << " at " << aspect;
  }
  for (const float aspect : kAspects) EXPECT_TRUE(view.SeesBox(MeshBox(body()), aspect)) << aspect;
}

TEST_F(EndingStagingTest, TheHangsCameraStaysAboveTheWaterAndOnTheRunner) {
  const engine::Object* surface = nullptr;
  int endFrames = 0;
  Play(3, "seek-debt", 26.0, [&](double) {
    if (!Player::Instance()) return;
    if (!surface) surface = Find("Surface");
    ASSERT_NE(surface, nullptr);
    const View view = MainView(world());
    EXPECT_GT(view.eye.y, surface->transform().position().y + 0.5f);
    // Once the end camera has the view, the hanging runner and its gallows fill it.
    const engine::Transform* gallows = runner().transform().Find("Gallows");
    if (gallows && gallows->object().activeSelf()) {
      ++endFrames;
      for (const float aspect : kAspects) EXPECT_TRUE(view.Sees(MeshBox(body()).centre(), aspect)) << aspect;
    }
  });
  EXPECT_GT(endFrames, 60);
}

// The last level, played for money: it climbs stairs and takes many pickups. The
// camera behind the runner always sees it: its body is never inside a step, and no
// pickup effect stands between the camera and its torso.
TEST_F(EndingStagingTest, TheRunKeepsTheRunnerInSightOverStairsAndPickups) {
  int climbing = 0, effects = 0;
  Play(10, "seek-money", 30.0, [&](double levelTime) {
    if (!Player::Instance() || levelTime <= 0 || Find("Finish") == nullptr) return;
    const std::int64_t frame = session->engine().time().frameCount();
    const engine::Transform& pose = body();
    const Vec3 points[] = {pose.Find("Seat")->position(), pose.Find("Spine")->position(),
                           pose.Find("Spine")->Find("Head")->position()};
    for (DefaultNamespace::StairsManager* flight : world().FindAll<DefaultNamespace::StairsManager>()) {
      const bool near = glm::length(flight->transform().position() - points[0]) < 14;
      climbing += near ? 1 : 0;
      for (const Vec3& p : points) EXPECT_FALSE(InsideABox(flight->transform(), p)) << "frame " << frame;
    }
    const View view = MainView(world());
    const Vec3 torso = points[1];
    const Vec3 torsoLocal = glm::inverse(view.rotation) * (torso - view.eye);
    const glm::vec2 torsoOnScreen(torsoLocal.x / torsoLocal.z, torsoLocal.y / torsoLocal.z);
    for (engine::ParticleEmitter* emitter : world().FindAll<engine::ParticleEmitter>()) {
      for (const engine::Particle& particle : emitter->particles()) {
        const Vec3 local = glm::inverse(view.rotation) * (particle.position - view.eye);
        if (local.z <= 0.3f) continue;
        ++effects;
        if (local.z >= torsoLocal.z) continue;  // behind the runner
        const glm::vec2 onScreen(local.x / local.z, local.y / local.z);
        const float reach = particle.size * 0.5f / local.z + 0.15f / torsoLocal.z;  // its radius and half the torso's
        EXPECT_GT(glm::length(onScreen - torsoOnScreen), reach)
            << "a particle of " << emitter->object().name() << " covers the runner at frame " << frame;
      }
    }
  });
  EXPECT_GT(climbing, 30);
  EXPECT_GT(effects, 100);
}

}  // namespace
