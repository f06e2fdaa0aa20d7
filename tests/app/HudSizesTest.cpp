// The shipped HUD on five screen shapes, as a finger and an eye meet it: every control
// that takes taps is at least 44 points across (at the shape's pixel ratio), the
// settings panel holds all its controls inside its card, its switches show their
// state, and a phone turned to landscape shows every text at least as large as upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "engine/Engine.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/Text.h"
#include "hud/SettingsPanel.h"
#include "feedback/FeedbackSettings.h"
#include "tests/support/EngineFixture.h"

namespace {

// Boots the shipped content in a headless session and measures the HUD by its laid-out rectangles
// and text scales, converted from pixels to points. HudSizesTest taps its way through one session
// per shape, from the start screen to the settings panel and then to the end card, so its steps
// depend on their order. TextSizes builds a fresh session for each call and returns plain numbers,
// which the last test compares between two shapes.
const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

// Width and height are in pixels; dividing a measured length by pixelsPerPoint gives points, so
// 132 pixels at 3.0 are 44 points.
struct Shape {
  const char* name;
  int width, height;
  float pixelsPerPoint;
  engine::ScreenInsets safeArea;
};

// The order matters: the text test takes entries 0 and 4 by index, the same phone upright and
// turned.
constexpr Shape kShapes[] = {
    {"Phone19x9", 1170, 2532, 3.0f, {.top = 141, .bottom = 102}},
    {"Phone20x9", 1080, 2400, 2.625f, {.top = 120, .bottom = 90}},
    {"Phone16x9", 720, 1280, 2.0f, {}},
    {"Tablet4x3", 1536, 2048, 2.0f, {}},
    {"Landscape", 2532, 1170, 3.0f, {.left = 141, .right = 141, .bottom = 63}},
};

class HudSizesTest : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    engine::Engine& e = session.engine();
    // Size and safe area are set before Boot, so the level loads with the shape already in place.
    e.screen() = {GetParam().width, GetParam().height};
    e.safeArea() = GetParam().safeArea;
    std::string error;
    ASSERT_TRUE(session.Boot(error)) << error;
    ASSERT_TRUE(session.RunUntilLevelLoaded(60 * 60));
    // The condition never holds, so this runs on to its limit of 5.
    session.RunUntil([] { return false; }, 5);
  }

  engine::World& world() { return session.engine().world(); }

  // Every shown button is a finger's size; returns how many there were.
  int ExpectFingerSizedButtons() {
    int seen = 0;
    for (auto* button : world().FindAll<engine::ui::Button>()) {
      const auto* rect = button->object().GetComponent<engine::ui::RectPlacement>();
      // Buttons that are hidden, have no rectangle or call no method are neither measured nor
      // counted; the callers' minimum counts keep an empty HUD from passing.
      if (!rect || !button->object().activeInHierarchy() || button->method.empty()) continue;
      // The shorter side decides: 200 by 100 pixels at 3.0 is about 67 by 33 points and fails.
      const engine::Vec2 size = rect->ScreenBounds().size() / GetParam().pixelsPerPoint;
      EXPECT_GE(std::min(size.x, size.y), 44.0f) << button->object().name() << " (" << button->method << ")";
      ++seen;
    }
    return seen;
  }

  // Goes through the pointer input at the button's centre instead of calling the method. The first
  // match is tapped; `name` tells apart buttons that share a method, and an empty one accepts any.
  void Tap(const std::string& method, const std::string& name = "") {
    for (auto* button : world().FindAll<engine::ui::Button>()) {
      if (button->method != method || (!name.empty() && button->object().name() != name)) continue;
      const engine::Vec2 at = button->object().GetComponent<engine::ui::RectPlacement>()->ScreenBounds().center();
      session.engine().input().Press(0, at);
      // Press and release each get a step of their own, so the finger is down in one frame and up
      // in the next.
      session.Step();
      session.engine().input().Release(0, at);
      session.Step();
      return;
    }
    ADD_FAILURE() << "no button for " << method;
  }

  // Declared before the session, so the folder is destroyed after the session that uses it.
  testing_support::TempFolder data;
  ledgerdash::GameSession session{{.contentFolder = kContent, .dataFolder = data.path()}};
};

TEST_P(HudSizesTest, EveryControlIsFingerSizedAndThePanelHoldsItsOwn) {
  EXPECT_GE(ExpectFingerSizedButtons(), 2);  // the tap to start and the gear

  Tap("Open");
  auto* panel = world().FindFirst<SettingsPanel>();
  ASSERT_TRUE(panel && panel->IsOpen());
  EXPECT_GE(ExpectFingerSizedButtons(), 5);
  const engine::Object* card = nullptr;
  for (auto* image : world().FindAll<engine::ui::Image>()) {
    if (image->object().name() == "Card" && image->object().activeInHierarchy()) card = &image->object();
  }
  ASSERT_NE(card, nullptr);
  const engine::ui::ScreenRect cardRect = card->GetComponent<engine::ui::RectPlacement>()->ScreenBounds();
  for (auto* button : world().FindAll<engine::ui::Button>()) {
    const std::string& method = button->method;
    // rfind from position 0 is a prefix test: "ToggleMusic" passes, a name with "Toggle" further
    // in does not.
    if (method.rfind("Toggle", 0) != 0 && button->object().name() != "Done") continue;
    const engine::ui::ScreenRect r = button->object().GetComponent<engine::ui::RectPlacement>()->ScreenBounds();
    EXPECT_GE(r.min.x, cardRect.min.x) << button->object().name();
    EXPECT_LE(r.max.x, cardRect.max.x) << button->object().name();
    EXPECT_GE(r.min.y, cardRect.min.y) << button->object().name();
    EXPECT_LE(r.max.y, cardRect.max.y) << button->object().name();
  }

  // A switch is green with its knob at the right when on, grey at the left when off.
  const auto knobSide = [&] {
    const engine::ui::Image* track = panel->musicSwitch.get();
    // Relies on the knob being the track's first child; the result is positive when the knob is
    // right of the track's position.
    const float knob = track->transform().child(0).position().x;
    return knob - track->transform().position().x;
  };
  ASSERT_NE(panel->musicSwitch.get(), nullptr);
  EXPECT_GT(knobSide(), 0.0f);
  EXPECT_EQ(panel->musicSwitch->color, panel->onColor);
  Tap("ToggleMusic");
  EXPECT_LT(knobSide(), 0.0f);
  EXPECT_EQ(panel->musicSwitch->color, panel->offColor);
  Tap("Close", "Done");
  ASSERT_FALSE(panel->IsOpen());

  // The end card's buttons.
  ledgerdash::LevelRunner runner(session);
  const auto pilot = ledgerdash::MakeAutopilot("seek-money");
  std::string error;
  // No collect choice and Stop keep the session at the end of the level, where the buttons are
  // counted.
  ASSERT_TRUE(runner.PlayLevel(1, *pilot, ledgerdash::CollectChoice::None, error, ledgerdash::AfterLevel::Stop))
      << error;
  session.RunUntil([] { return false; }, 60 * 4);
  EXPECT_GE(ExpectFingerSizedButtons(), 4);  // collect, double collect, next; the gear
}

INSTANTIATE_TEST_SUITE_P(Shapes, HudSizesTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// The on-screen size of every text of the HUD in points, by its object's path.
std::map<std::string, float> TextSizes(const Shape& shape) {
  const testing_support::TempFolder data;
  ledgerdash::GameSession session({.contentFolder = kContent, .dataFolder = data.path()});
  session.engine().screen() = {shape.width, shape.height};
  session.engine().safeArea() = shape.safeArea;
  std::string error;
  // EXPECT is used because ASSERT returns without a value, which a function returning a map can't
  // do.
  EXPECT_TRUE(session.Boot(error)) << error;
  EXPECT_TRUE(session.RunUntilLevelLoaded(60 * 60));
  session.RunUntil([] { return false; }, 5);
  std::map<std::string, float> sizes;
  for (auto* text : session.engine().world().FindAll<engine::ui::Text>(true)) {
    const engine::Transform* t = &text->transform();
    std::string path = text->object().name();
    // Putting each parent in front builds the path from the root, like "Canvas/Card/Title", so
    // texts of the same name under different parents keep separate entries.
    for (const engine::Transform* p = t->parent(); p; p = p->parent()) path = p->object().name() + "/" + path;
    const engine::Vec3 scale = text->transform().lossyScale();
    // A font size of 40 at a vertical scale of 1.5 is 60 pixels, or 20 points at 3.0.
    sizes[path] = text->fontSize * scale.y / shape.pixelsPerPoint;
  }
  return sizes;
}

TEST(HudTextSizesTest, ALandscapePhoneShowsEveryTextAtLeastAsLargeAsUpright) {
  const auto upright = TextSizes(kShapes[0]);
  const auto turned = TextSizes(kShapes[4]);
  // Equal counts, with every upright path found among the turned ones below, mean both shapes have
  // the same texts.
  ASSERT_EQ(upright.size(), turned.size());
  ASSERT_GT(upright.size(), 10u);
  for (const auto& [path, size] : upright) {
    // Must stop the test on a missing path, as at() would throw.
    ASSERT_TRUE(turned.count(path)) << path;
    // The factor leaves 0.1 percent for rounding: 20 points upright may be 19.98 turned.
    EXPECT_GE(turned.at(path), size * 0.999f) << path;
  }
}

}  // namespace
