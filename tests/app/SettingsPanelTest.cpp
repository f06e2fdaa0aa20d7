// The settings panel of the shipped HUD, tapped as a player taps it: the gear opens it
// and pauses the game, the toggles switch sound, music and haptics in the settings
// store, the dimmed screen keeps taps from the game beneath, and closing goes on.
#include <gtest/gtest.h>

#include <string>

#include "app/frontend/GameSession.h"
#include "engine/device/KeyValueStore.h"
#include "engine/device/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/Text.h"
#include "hud/SettingsPanel.h"
#include "runner/Player.h"
#include "tests/support/EngineFixture.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

class SettingsPanelTest : public ::testing::Test {
 protected:
  SettingsPanelTest() : session({.contentFolder = kContent, .dataFolder = data.path()}) {
    std::string error;
    EXPECT_TRUE(session.Boot(error)) << error;
    EXPECT_TRUE(session.RunUntilLevelLoaded(60 * 60));
    session.RunUntil([] { return false; }, 5);
  }

  engine::Engine& engine() { return session.engine(); }
  // The middle of the shown button bound to `method` (on the object named `name`, when
  // given), on the screen.
  engine::Vec2 ButtonAt(const std::string& method, const std::string& name = "") {
    for (auto* button : engine().world().FindAll<engine::ui::Button>()) {
      if (button->method != method || (!name.empty() && button->object().name() != name)) continue;
      if (auto* rect = button->object().GetComponent<engine::ui::RectPlacement>()) {
        const auto bounds = rect->ScreenBounds();
        return {(bounds.min.x + bounds.max.x) / 2, (bounds.min.y + bounds.max.y) / 2};
      }
    }
    ADD_FAILURE() << "no shown button for " << method;
    return {};
  }
  void Tap(const std::string& method, const std::string& name = "") {
    const engine::Vec2 at = ButtonAt(method, name);
    engine().input().Press(0, at);
    session.Step();
    engine().input().Release(0, at);
    session.Step();
  }
  std::string Label(const char* id) {
    for (auto* text : engine().world().FindAll<engine::ui::Text>(true)) {
      const engine::Transform* parent = text->transform().parent();
      if (parent && parent->object().name() == id) return text->text;
    }
    return "";
  }

  testing_support::TempFolder data;
  ledgerdash::GameSession session;
};

TEST_F(SettingsPanelTest, TheGearOpensThePanelPausesTheGameAndTheTogglesAreKept) {
  Tap("TappedToStart");
  session.RunUntil([] { return false; }, 30);
  Player* runner = Player::Instance();
  ASSERT_NE(runner, nullptr);

  Tap("Open");
  SettingsPanel* panel = engine().world().FindFirst<SettingsPanel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->IsOpen());
  EXPECT_EQ(engine().time().timeScale(), 0.0f);
  const engine::Vec3 pausedAt = runner->transform().position();
  session.RunUntil([] { return false; }, 30);
  EXPECT_EQ(runner->transform().position(), pausedAt);

  Tap("ToggleSound");
  Tap("ToggleHaptics");
  Tap("ToggleHaptics");
  Tap("ToggleMusic");
  engine::KeyValueStore& store = engine().keyValueStore();
  EXPECT_EQ(store.GetInt("Sound", 1), 0);
  EXPECT_EQ(store.GetInt("Haptics", 0), 1);
  EXPECT_EQ(store.GetInt("Music", 1), 0);
  EXPECT_EQ(Label("Sound"), "SOUND OFF");
  EXPECT_EQ(Label("Haptics"), "HAPTICS ON");
  EXPECT_EQ(Label("Music"), "MUSIC OFF");

  Tap("Close", "Done");
  EXPECT_FALSE(panel->IsOpen());
  EXPECT_EQ(engine().time().timeScale(), 1.0f);
  session.RunUntil([] { return false; }, 30);
  EXPECT_NE(runner->transform().position(), pausedAt);
}

TEST_F(SettingsPanelTest, WhileOpenTheDimmedScreenTakesTheTapsMeantForTheGame) {
  const engine::Vec2 tapToStart = ButtonAt("TappedToStart");
  Tap("Open");
  engine().input().Press(0, tapToStart);
  session.Step();
  engine().input().Release(0, tapToStart);
  session.Step();
  SettingsPanel* panel = engine().world().FindFirst<SettingsPanel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->IsOpen());  // a tap beside the card closes the panel ...
  Player* runner = Player::Instance();
  ASSERT_NE(runner, nullptr);
  const engine::Vec3 at = runner->transform().position();
  session.RunUntil([] { return false; }, 30);
  EXPECT_EQ(runner->transform().position(), at);  // ... and does not start the level
}

// On a portrait phone and a landscape one, each with its notch and home indicator,
// the open panel's dim covers the whole screen (so a tap anywhere beside the card
// closes it) and the card with its buttons stands inside the safe area.
TEST_F(SettingsPanelTest, TheOpenPanelFitsPortraitAndLandscapeScreens) {
  struct Shape {
    const char* name;
    engine::Screen screen;
    engine::ScreenInsets insets;
  };
  const Shape shapes[] = {{"portrait", {1170, 2532}, {0, 0, 141, 102}},
                          {"landscape", {2532, 1170}, {141, 141, 0, 63}},
                          {"wide landscape", {3200, 1000}, {0, 0, 0, 0}}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    engine().screen() = shape.screen;
    engine().safeArea() = shape.insets;
    session.RunUntil([] { return false; }, 2);
    Tap("Open");
    SettingsPanel* panel = engine().world().FindFirst<SettingsPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsOpen());
    const auto w = static_cast<float>(shape.screen.width), h = static_cast<float>(shape.screen.height);
    for (auto* button : engine().world().FindAll<engine::ui::Button>()) {
      const auto* rect = button->object().GetComponent<engine::ui::RectPlacement>();
      if (!rect || !button->object().activeInHierarchy()) continue;
      const engine::ui::ScreenRect bounds = rect->ScreenBounds();
      if (button->object().name() == "Settings Panel") {  // the dim
        EXPECT_LE(bounds.min.x, 0.0f);
        EXPECT_LE(bounds.min.y, 0.0f);
        EXPECT_GE(bounds.max.x, w);
        EXPECT_GE(bounds.max.y, h);
      } else if (button->method != "TappedToStart") {  // the card, the toggles, done; the gear
        EXPECT_GE(bounds.min.x, shape.insets.left - 0.5f) << button->object().name();
        EXPECT_LE(bounds.max.x, w - shape.insets.right + 0.5f) << button->object().name();
        EXPECT_GE(bounds.min.y, shape.insets.bottom - 0.5f) << button->object().name();
        EXPECT_LE(bounds.max.y, h - shape.insets.top + 0.5f) << button->object().name();
      }
    }
    Tap("Close", "Done");
    EXPECT_FALSE(panel->IsOpen());
  }
}

}  // namespace
