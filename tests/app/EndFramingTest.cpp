// The end view frames the ending where the interface leaves room: the solver keeps a
// box inside a screen region, and on every screen shape the shipped endings stand
// above the end card (or beside it in landscape) and below the HUD's top row.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "engine/Engine.h"
#include "engine/camera/Camera.h"
#include "engine/scene/World.h"
#include "engine/ui/RectPlacement.h"
#include "engine/visual/PrimitiveMesh.h"
#include "runner/EndFraming.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// Where `point` lands in device coordinates for a camera at `eye` looking at `target`.
Vec2 Project(Vec3 eye, Vec3 target, float fieldOfView, float aspect, Vec3 point) {
  // Builds the camera's axes from the geometry alone, without the engine's Camera, so the solver
  // is measured against a separate calculation. Looking along +z gives right as +x and up as +y.
  // The view must not be straight up or down, where the cross product is zero and cannot be
  // normalised.
  const Vec3 f = glm::normalize(target - eye);
  const Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), f));
  const Vec3 up = glm::cross(f, right);
  const Vec3 v = point - eye;
  // The field of view is vertical and in degrees, so only x is divided by the aspect. At 90
  // degrees t is 1, and a point 5 ahead and 5 up lands at y = 1, the top edge. The point must lie
  // in front of the eye, since the depth is a divisor.
  const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
  return {glm::dot(v, right) / (glm::dot(v, f) * t * aspect), glm::dot(v, up) / (glm::dot(v, f) * t)};
}

// The region is in device coordinates, from -1 to 1 on both axes with y upwards; aspect is width
// over height.
struct RegionCase {
  const char* name;
  FreeRegion region;
  float aspect;
};

class FrameBoxTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(FrameBoxTest, TheWholeBoxLandsInsideTheRegionAndTouchesItsEdge) {
  const RegionCase& c = GetParam();
  const Vec3 eye(0.3f, 3.0f, -10.0f);
  const Vec3 look(0.0f, 0.2f, 0.5f);
  std::vector<Vec3> corners;
  // The three low bits of i choose the low or high end of x, y and z, which gives the eight
  // corners of a box. All of them are in front of the eye at z = -10, as Project requires.
  for (int i = 0; i < 8; ++i)
    corners.push_back(Vec3((i & 1) ? 2.0f : -2.0f, (i & 2) ? 4.2f : 0.0f, (i & 4) ? -1.0f : -3.3f));
  const EndFrame frame = FrameBox(eye, look, corners, c.region, c.aspect, 30, 90);
  ASSERT_TRUE(frame.fits);
  float slack = 1e9f;
  for (const Vec3& corner : corners) {
    // The eye stays where it was; only the look point and the field of view come from the solver.
    const Vec2 p = Project(eye, look + frame.lookOffset, frame.fieldOfView, c.aspect, corner);
    EXPECT_GE(p.x, c.region.min.x - 1e-3f);
    EXPECT_LE(p.x, c.region.max.x + 1e-3f);
    EXPECT_GE(p.y, c.region.min.y - 1e-3f);
    EXPECT_LE(p.y, c.region.max.y + 1e-3f);
    // The smallest distance from any corner to any edge. Being inside is not enough, as a far too
    // wide view would also pass the checks above. The limit of 0.03 below is 1.5 percent of the
    // full range of 2.
    slack = std::min({slack, p.x - c.region.min.x, c.region.max.x - p.x, p.y - c.region.min.y, c.region.max.y - p.y});
  }
  // As large as it fits: some corner is at an edge of the region.
  EXPECT_LT(slack, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, FrameBoxTest,
    ::testing::Values(RegionCase{"WholeTallScreen", {Vec2(-1.0f), Vec2(1.0f)}, 9.0f / 19.5f},
                      RegionCase{"AboveACardOverTheLowerHalf", {Vec2(-1.0f, 0.1f), Vec2(1.0f, 0.85f)}, 9.0f / 16.0f},
                      RegionCase{"BesideACardOnTheRight", {Vec2(-1.0f, -0.9f), Vec2(0.2f, 0.9f)}, 19.5f / 9.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The box reaches 2 to each side at a distance of 5. Even at 80 degrees that lands near 0.48 from
// the middle, while the region ends at 0.01, so no allowed view can hold it and `fits` must be
// false.
TEST(FrameBoxTest, ARegionTooSmallForTheWidestViewKeepsTheCameraAsItIs) {
  const std::vector<Vec3> corners = {Vec3(-2, 0, 5), Vec3(2, 4, 5)};
  const EndFrame frame = FrameBox(Vec3(0, 2, 0), Vec3(0, 2, 5), corners, {Vec2(-0.01f), Vec2(0.01f)}, 1.0f, 40, 80);
  EXPECT_FALSE(frame.fits);
}

// ---------------------------------------------------------------------------------------

const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

struct Shape {
  const char* name;
  int width, height;
  engine::ScreenInsets safeArea;
};

struct EndingCase {
  Shape shape;
  const char* autopilot;  // which ending the first level reaches with it
};

// Visits the object itself and then everything below it, parents before children. Inactive objects
// are visited too, so the visitor has to filter them.
void ForEachObject(engine::Object& object, const std::function<void(engine::Object&)>& visit) {
  visit(object);
  for (std::size_t i = 0; i < object.transform().childCount(); ++i)
    ForEachObject(object.transform().child(i).object(), visit);
}

// Gives the first object with this name in the open scenes, active or not, or null if there is
// none. The scene keeps ownership, so the pointer is good only while the object lives.
engine::Object* Named(engine::World& world, const std::string& name) {
  for (const auto& scene : world.openScenes()) {
    for (const auto& object : scene->objects()) {
      if (object->name() == name) return object.get();
    }
  }
  return nullptr;
}

class EndingFrameTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndingFrameTest, TheEndingStandsClearOfTheCardAndTheTopRowInsideTheScreen) {
  const EndingCase& c = GetParam();
  // Declared before the session so that it is destroyed after it, and the data folder exists for
  // as long as the session may write there.
  const testing_support::TempFolder data;
  ledgerdash::GameSession session({.contentFolder = kContent, .dataFolder = data.path(), .scene = "Scenes/Level1"});
  engine::Engine& engine = session.engine();
  // The screen and its safe area are set before Boot, so the interface is laid out for this shape
  // from the start.
  engine.screen() = {c.shape.width, c.shape.height};
  engine.safeArea() = c.shape.safeArea;
  std::string error;
  ASSERT_TRUE(session.Boot(error)) << error;
  ASSERT_TRUE(session.RunUntilLevelLoaded(60 * 60));
  ledgerdash::LevelRunner runner(session);
  const auto pilot = ledgerdash::MakeAutopilot(c.autopilot);
  ASSERT_TRUE(runner.PlayLevel(1, *pilot, ledgerdash::CollectChoice::None, error, ledgerdash::AfterLevel::Stop))
      << error;
  // The condition never holds, so this runs the full 180 steps and gives the end view time to
  // settle.
  session.RunUntil([] { return false; }, 60 * 3);  // the end card is up

  engine::World& world = engine.world();
  engine::Object* card = Named(world, "Panel");
  engine::Object* top = Named(world, "Level Text");
  ASSERT_TRUE(card && top);
  ASSERT_TRUE(card->activeInHierarchy()) << "the end card is not shown";
  // The card with its ribbon, as the player sees it.
  engine::ui::ScreenRect cardRect = card->GetComponent<engine::ui::RectPlacement>()->ScreenBounds();
  // A ribbon that is missing or hidden is left out; a shown one widens the card's rectangle to
  // enclose both.
  for (const char* ribbon : {"Blue Ribbon", "Gold Ribbon"}) {
    const engine::Object* o = Named(world, ribbon);
    if (!o || !o->activeInHierarchy()) continue;
    const engine::ui::ScreenRect r = o->GetComponent<engine::ui::RectPlacement>()->ScreenBounds();
    cardRect.min = glm::min(cardRect.min, r.min);
    cardRect.max = glm::max(cardRect.max, r.max);
  }
  // Screen y grows upwards, so the lowest edge of the level text is the highest point the ending
  // may reach.
  const float ceiling = top->GetComponent<engine::ui::RectPlacement>()->ScreenBounds().min.y;
  const engine::Camera* camera = engine::Camera::Main();
  ASSERT_NE(camera, nullptr);
  const engine::Screen& screen = engine.screen();
  // A card that starts beyond 30 percent of the width leaves room on its left. On the landscape
  // shape, 2532 wide, that is from about 760.
  const bool cardBeside = cardRect.min.x > 0.3f * static_cast<float>(screen.width);

  // Every shown part of the runner, its chair, the minions, the cage and the gallows.
  int parts = 0;
  for (const char* name : {"Runner", "Chair", "Minion Left", "Minion Right", "Jail", "Gallows"}) {
    engine::Object* holder = Named(world, name);
    if (!holder || !holder->activeInHierarchy()) continue;
    ForEachObject(*holder, [&](engine::Object& o) {
      // Objects without a mesh draw nothing of the ending and are passed over. For the others the
      // position is tested, not the extent of the mesh.
      if (!o.activeInHierarchy() || !o.GetComponent<engine::PrimitiveMesh>()) return;
      const Vec3 p = camera->WorldToScreenPoint(o.transform().position(), screen);
      ++parts;
      SCOPED_TRACE(std::string(name) + "/" + o.name());
      // A point behind the camera can still give x and y within the screen, so the depth is
      // checked as well.
      EXPECT_GT(p.z, 0.0f);
      EXPECT_GE(p.x, 0.0f);
      EXPECT_LE(p.x, static_cast<float>(screen.width));
      EXPECT_LE(p.y, ceiling);
      if (cardBeside) {
        // Beside a card a part may stand at any height as long as it is left of it; otherwise it
        // must be above the card.
        EXPECT_TRUE(p.x < cardRect.min.x || p.y > cardRect.max.y) << p.x << "," << p.y;
      } else {
        EXPECT_GT(p.y, cardRect.max.y);
      }
    });
  }
  // Missing or hidden holders are skipped without a failure, so this makes sure that a real number
  // of parts was measured.
  EXPECT_GT(parts, 10);
}

constexpr Shape kShapes[] = {
    {"Phone19x9", 1170, 2532, {.top = 141, .bottom = 102}},
    {"Phone20x9", 1080, 2400, {.top = 120, .bottom = 90}},
    {"Phone16x9", 720, 1280, {}},
    {"Tablet4x3", 1536, 2048, {}},
    {"Landscape", 2532, 1170, {.left = 141, .right = 141, .bottom = 63}},
};

// Five shapes with four autopilots each make 20 cases, and each case plays the level from a fresh
// session.
std::vector<EndingCase> AllCases() {
  std::vector<EndingCase> cases;
  for (const Shape& shape : kShapes) {
    for (const char* pilot : {"seek-money", "stay", "left", "seek-debt"}) cases.push_back({shape, pilot});
  }
  return cases;
}

// Test names may hold only letters, digits and underscores, so the hyphen is dropped: "seek-money"
// on the first shape becomes Phone19x9_seekmoney.
INSTANTIATE_TEST_SUITE_P(Shapes, EndingFrameTest, ::testing::ValuesIn(AllCases()), [](const auto& info) {
  std::string pilot = info.param.autopilot;
  std::erase(pilot, '-');
  return std::string(info.param.shape.name) + "_" + pilot;
});

}  // namespace
