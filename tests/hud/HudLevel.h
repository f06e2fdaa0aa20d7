/*
 * Gives the HUD tests a playable level without content files. BuildHudLevel creates the objects
 * through the hud_detail helpers, keeps a raw pointer to each part in a HudLevel, copies those
 * pointers into the controller's fields and only then hands the scene to the world. HudFixture
 * adds the session around it: it boots the game, saves the level number, loads the level, builds
 * the HUD and runs one frame, in that order. Tests then drive the controller by calls or taps and
 * read the outcome from the pointers, the stored gold and the trace records gathered since the
 * fixture was constructed.
 */
#pragma once
// A level scene built in code for the HUD tests: a camera, the runner, a canvas with
// the in-level HUD and the end screen (stars, ribbons, backgrounds, buttons bound to
// the controller by method name) and the end screen controller wired to all of it.
// Buttons sit at known screen points so a test can tap them through pointer input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DataHelper.h"
#include "engine/Engine.h"
#include "engine/anim/CharacterCustomization.h"
#include "engine/camera/Camera.h"
#include "engine/device/KeyValueStore.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/Text.h"
#include "hud/EndScreenController.h"
#include "hud/PossibleEnding.h"
#include "runner/Player.h"
#include "tests/core/GameFixture.h"

// Sets the runner's balance, as pickups and debt objects would.
struct PlayerTestAccess {
  // Writes the field directly, so none of the runner's own methods run and a test can set any
  // balance at any moment.
  static void SetMoney(Player& player, float money) { player._money = money; }
};

// Read-only view of the controller's counters, for checks the texts cannot make. While a count-up
// runs, for example, the total text already shows a value between 1000 and 1100 while the counted
// total is still 1000.
struct EndScreenControllerTestAccess {
  static std::int32_t CountLevel(const EndScreenController& c) { return c._countLevel; }
  static std::int32_t CountTotal(const EndScreenController& c) { return c._countTotal; }
  static std::int32_t EndingIndex(const EndScreenController& c) { return c._endingIndex; }
  static bool GoldCollected(const EndScreenController& c) { return c._goldCollected; }
};

namespace testing_support {

// Plain pointers that own nothing: the scene owns the objects, and the world owns the scene once
// it is opened. They may be used only while that scene lives, but copying the struct is cheap and
// harmless to the level.
struct HudLevel {
  engine::Scene* scene = nullptr;
  engine::Camera* camera = nullptr;
  Player* player = nullptr;
  EndScreenController* controller = nullptr;
  engine::ui::Canvas* canvas = nullptr;
  engine::ui::Text *levelText{}, *endText{}, *countText{}, *totalValueText{}, *inLevelText{}, *currentLevelText{},
      *nextLevelText{}, *debtText{};
  engine::ui::Image *moneyIcon{}, *gemIcon{}, *goldIcon{}, *fillBar{}, *redFill{}, *greenFill{}, *endingImage{};
  engine::Object *winButton{}, *loseButton{}, *endPanel{}, *gemStat{}, *goldStat{}, *confetti{}, *inLevelUI{},
      *tapToStart{};
  engine::ui::RectPlacement* endingImageRect{};
  engine::CharacterCustomization* clothes{};
  engine::TweenAnimation *heartBeatColor{}, *heartBeatScale{};
  std::vector<engine::Object*> stars, ribbons, backgrounds, gemObjects, goldObjects;

  // Screen points (pixels at the default 1080x1920 screen) of the controls.
  static constexpr engine::Vec2 kTapToStart{540, 300};
  static constexpr engine::Vec2 kCollect{300, 500};
  static constexpr engine::Vec2 kDoubleCollect{780, 500};
  // Shares its point with kTryAgain. Which button a tap reaches depends on which of the two
  // groups, win or lose, is active.
  static constexpr engine::Vec2 kNext{540, 200};
  static constexpr engine::Vec2 kTryAgain{540, 200};

  // The reward icons currently under the controller.
  [[nodiscard]] int RewardIcons() const {
    int count = 0;
    for (const engine::Transform* child : controller->transform().children()) {
      if (child->object().IsAlive() && child->object().GetComponent<engine::ui::Image>()) ++count;
    }
    return count;
  }
  // Looks at each star's own flag and not at its parents, so a star counts as lit even while the
  // end panel is hidden.
  [[nodiscard]] int LitStars() const {
    int lit = 0;
    for (const engine::Object* star : stars) lit += star->activeSelf() ? 1 : 0;
    return lit;
  }
};

namespace hud_detail {

// Both anchors sit in the parent's lower left corner, so sizeDelta is the full size and does not
// grow with the parent. The centre is a screen point only if the parent's origin is that corner,
// which is what Panel provides.
inline engine::Object& UiObject(engine::Scene& scene, const std::string& name, engine::Transform* parent,
                                engine::Vec2 center, engine::Vec2 size = {200, 100}) {
  engine::Object& object = scene.CreateObject(name, parent);
  auto& rect = object.AddComponent<engine::ui::RectPlacement>();
  rect.anchorMin = rect.anchorMax = {0, 0};
  rect.sizeDelta = size;
  object.transform().SetLocalPosition({center.x, center.y, 0});
  return object;
}

// A group over the whole screen: its children's positions are screen points.
inline engine::Object& Panel(engine::Scene& scene, const std::string& name, engine::Transform* parent) {
  engine::Object& object = scene.CreateObject(name, parent);
  auto& rect = object.AddComponent<engine::ui::RectPlacement>();
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  // Puts the group's origin in the screen's corner. With the pivot in the middle, children would
  // be placed from (540, 960) on a 1080x1920 screen and the tap points would miss their buttons.
  rect.pivot = {0, 0};
  rect.sizeDelta = {0, 0};
  return object;
}

// The texts made here all lie on the same spot, which does no harm because the tests read their
// strings and not their places.
inline engine::ui::Text& TextObject(engine::Scene& scene, const std::string& name, engine::Transform* parent) {
  return UiObject(scene, name, parent, {540, 1800}).AddComponent<engine::ui::Text>();
}

inline engine::ui::Image& ImageObject(engine::Scene& scene, const std::string& name, engine::Transform* parent,
                                      engine::Vec2 center = {540, 1700}) {
  return UiObject(scene, name, parent, center).AddComponent<engine::ui::Image>();
}

// The method is bound by its name as a string, so renaming a method of the controller still
// compiles and breaks the button only when the test runs. The target is a raw pointer and has to
// live as long as the button.
inline engine::ui::Button& ButtonObject(engine::Scene& scene, const std::string& name, engine::Transform* parent,
                                        engine::Vec2 center, EndScreenController& target, const std::string& method) {
  auto& button = UiObject(scene, name, parent, center, {200, 120}).AddComponent<engine::ui::Button>();
  button.target = &target;
  button.method = method;
  return button;
}

// Returns the object it was given, so a part can be created, hidden and stored in one expression.
// Only this object's own flag changes; its children keep theirs.
inline engine::Object& Hidden(engine::Object& object) {
  object.SetActive(false);
  return object;
}

}  // namespace hud_detail

// Builds the level scene and opens it. The runner starts with `startMoney`.
inline HudLevel BuildHudLevel(engine::World& world, std::shared_ptr<PossibleEnding> ending = nullptr,
                              std::int32_t startMoney = 0) {
  using namespace hud_detail;
  HudLevel level;
  // The scene stays in this local pointer until the last step, so it is opened with all of the
  // controller's references already set.
  std::unique_ptr<engine::Scene> owned = world.NewScene("HudLevel");
  engine::Scene& scene = *owned;

  engine::Object& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetTag(std::string(engine::Camera::kMainCameraTag));
  // Behind the origin on the z axis, while the pickups in the tests lie at positive z, in front of
  // the camera.
  cameraObject.transform().SetLocalPosition({0, 5, -6});
  level.camera = &cameraObject.AddComponent<engine::Camera>();

  engine::Object& runner = scene.CreateObject("Runner");
  level.player = &runner.AddComponent<Player>();
  level.player->startMoney = startMoney;
  engine::Object& hat = scene.CreateObject("Hat", &runner.transform());
  engine::Object& crown = scene.CreateObject("Crown", &runner.transform());
  engine::Object& cap = scene.CreateObject("Cap", &runner.transform());
  level.clothes = &runner.AddComponent<engine::CharacterCustomization>();
  level.clothes->hats = {&hat, &crown, &cap};

  engine::Object& canvasObject = scene.CreateObject("Canvas");
  level.canvas = &canvasObject.AddComponent<engine::ui::Canvas>();
  engine::Transform* ui = &canvasObject.transform();

  engine::Object& controllerObject = scene.CreateObject("EndScreen", ui);
  level.controller = &controllerObject.AddComponent<EndScreenController>();
  EndScreenController& c = *level.controller;

  // Templates, hidden until copied.
  engine::Object& templates = Hidden(scene.CreateObject("Templates", ui));
  level.moneyIcon = &ImageObject(scene, "MoneyIcon", &templates.transform());
  level.gemIcon = &ImageObject(scene, "GemIcon", &templates.transform());
  // The gem mode test turns this flag and the gem counter back on. The parent stays hidden
  // throughout, so for the icon only its own flag changes.
  level.gemIcon->object().SetActive(false);  // gold mode
  level.goldIcon = &ImageObject(scene, "GoldIcon", &templates.transform());

  // In-level HUD.
  level.inLevelUI = &Hidden(Panel(scene, "InLevelUI", ui));
  engine::Transform* hud = &level.inLevelUI->transform();
  level.inLevelText = &TextObject(scene, "InLevelText", hud);
  level.currentLevelText = &TextObject(scene, "CurrentLevel", hud);
  level.nextLevelText = &TextObject(scene, "NextLevel", hud);
  level.fillBar = &ImageObject(scene, "FillBar", hud, {540, 1650});
  level.redFill = &ImageObject(scene, "RedFill", &level.fillBar->transform());
  level.greenFill = &ImageObject(scene, "GreenFill", &level.fillBar->transform());
  level.redFill->fillMethod = level.greenFill->fillMethod = engine::ui::FillMethod::Horizontal;
  level.redFill->fillAmount = level.greenFill->fillAmount = 0;
  level.debtText = &TextObject(scene, "DebtText", &level.fillBar->transform());
  level.endingImage = &ImageObject(scene, "EndingImage", hud, {900, 1650});
  level.endingImageRect = level.endingImage->object().GetComponent<engine::ui::RectPlacement>();
  // Scale 0 keeps the picture invisible although the object itself is active.
  level.endingImage->object().transform().SetLocalScale(engine::Vec3(0.0f));
  // Two animations of the same type share this object, so a lookup by type could not tell them
  // apart; the controller is given each by pointer. Neither plays by itself, as autoPlay is off
  // for both.
  level.heartBeatColor = &level.endingImage->object().AddComponent<engine::TweenAnimation>();
  level.heartBeatColor->animationType = engine::TweenAnimationType::Color;
  level.heartBeatColor->autoPlay = false;
  level.heartBeatColor->endValueColor = engine::Color::Red();
  level.heartBeatScale = &level.endingImage->object().AddComponent<engine::TweenAnimation>();
  level.heartBeatScale->autoPlay = false;
  level.heartBeatScale->uniformScale = true;
  level.heartBeatScale->endValueFloat = 1.2f;
  level.heartBeatScale->loops = -1;
  level.heartBeatScale->loopType = engine::LoopType::Yoyo;

  level.levelText = &TextObject(scene, "LevelText", ui);
  level.totalValueText = &TextObject(scene, "TotalValue", ui);
  // The two counters stand 900 pixels apart at the same height, so the distance from a flying icon
  // shows which of them it is heading for.
  level.goldStat = &UiObject(scene, "GoldStat", ui, {1000, 1850});
  level.gemStat = &Hidden(UiObject(scene, "GemStat", ui, {100, 1850}));
  // Built by hand because ButtonObject has a fixed size of 200x120 and this one spans the full
  // width.
  level.tapToStart = &UiObject(scene, "TapToStart", ui, HudLevel::kTapToStart, {1080, 600});
  level.tapToStart->AddComponent<engine::ui::Button>();
  auto& tap = *level.tapToStart->GetComponent<engine::ui::Button>();
  tap.target = &c;
  tap.method = "TappedToStart";

  // End screen.
  level.confetti = &Hidden(scene.CreateObject("Confetti", ui));
  level.endPanel = &Hidden(Panel(scene, "EndPanel", ui));
  engine::Transform* panel = &level.endPanel->transform();
  level.endText = &TextObject(scene, "EndText", panel);
  level.countText = &TextObject(scene, "CountText", panel);
  // The stars stand at x 400, 540 and 680, centred on the screen. The order of the vector is their
  // order from left to right.
  for (int i = 0; i < 3; ++i)
    level.stars.push_back(&Hidden(UiObject(scene, "Star" + std::to_string(i), panel, {400.0f + 140 * i, 1400})));
  for (int i = 0; i < 3; ++i) level.ribbons.push_back(&Hidden(scene.CreateObject("Ribbon" + std::to_string(i), panel)));
  for (int i = 0; i < 2; ++i)
    level.backgrounds.push_back(&Hidden(scene.CreateObject("Background" + std::to_string(i), panel)));
  level.goldObjects.push_back(&scene.CreateObject("GoldCounter", panel));
  level.gemObjects.push_back(&Hidden(scene.CreateObject("GemCounter", panel)));
  // Both collect buttons hang directly on the end panel and not in the win or lose group, so they
  // can be reached after either outcome.
  ButtonObject(scene, "Collect", panel, HudLevel::kCollect, c, "CollectButtonTapped");
  ButtonObject(scene, "DoubleCollect", panel, HudLevel::kDoubleCollect, c, "DoubleCollectButtonTapped");
  level.winButton = &Hidden(Panel(scene, "WinButtons", panel));
  ButtonObject(scene, "Next", &level.winButton->transform(), HudLevel::kNext, c, "NextButtonTapped");
  level.loseButton = &Hidden(Panel(scene, "LoseButtons", panel));
  ButtonObject(scene, "TryAgain", &level.loseButton->transform(), HudLevel::kTryAgain, c, "TryAgainButtonTapped");

  c.player = level.player;
  c.levelText = level.levelText;
  c.winButton = level.winButton;
  c.loseButton = level.loseButton;
  c.endText = level.endText;
  c.endPanel = level.endPanel;
  c.countText = level.countText;
  c.moneyIcon = level.moneyIcon;
  c.gemIcon = level.gemIcon;
  c.goldIcon = level.goldIcon;
  c.gemStat = level.gemStat;
  c.goldStat = level.goldStat;
  c.totalValueText = level.totalValueText;
  for (auto* o : level.gemObjects) c.gemObjects.emplace_back(o);
  for (auto* o : level.goldObjects) c.goldObjects.emplace_back(o);
  for (auto* o : level.ribbons) c.ribbons.emplace_back(o);
  for (auto* o : level.backgrounds) c.backgrounds.emplace_back(o);
  for (auto* o : level.stars) c.stars.emplace_back(o);
  c.confettiesParent = level.confetti;
  c.inLevelText = level.inLevelText;
  c.currentLevelText = level.currentLevelText;
  c.nextLevelText = level.nextLevelText;
  c.debtText = level.debtText;
  c.fillBar = level.fillBar;
  c.redFill = level.redFill;
  c.greenFill = level.greenFill;
  // Without an ending the reference is left as the controller made it, so a test that passes none
  // runs without ranges of its own.
  if (ending) c.possibleEnding = engine::AssetReference<PossibleEnding>::Of(std::move(ending));
  c.inLevelUIParent = level.inLevelUI;
  c.tapToStartButton = level.tapToStart;
  c.endingImage = level.endingImage;
  c.endingImageRect = level.endingImageRect;
  c.characterCustomization = level.clothes;
  c.heartBeatColor = level.heartBeatColor;
  c.heartBeatScale = level.heartBeatScale;

  level.scene = &world.OpenScene(std::move(owned));
  return level;
}

// A booted game (start-up hooks run, level scene reported loaded) with a HUD level.
class HudFixture : public GameFixture {
 protected:
  // Subscribes before any test code runs, so records written while the game boots are kept too.
  HudFixture() {
    sink_ = engine.trace().AddSink([this](const engine::Json& record) { traced.push_back(record); });
  }
  // The engine outlives this fixture's members.
  ~HudFixture() override { engine.trace().RemoveSink(sink_); }
  // Trace records of one kind, in order.
  [[nodiscard]] std::vector<engine::Json> Traced(std::string_view kind) const {
    // Returns copies, so a result stays as it was when later frames add more records.
    std::vector<engine::Json> found;
    for (const auto& record : traced) {
      if (record["kind"] == kind) found.push_back(record);
    }
    return found;
  }
  // The level number is saved before the level is loaded and the controller built, so that both
  // meet the right number. The last frame lets the new scene settle before the test acts on it.
  void StartLevel(std::int32_t levelNo = 1, std::shared_ptr<PossibleEnding> ending = nullptr,
                  std::int32_t startMoney = 0) {
    Boot();
    Larkspan::DataHelper::SetLevelNo(levelNo);
    LoadLevel("Scenes/Level" + std::to_string(levelNo));
    level = BuildHudLevel(engine.world(), std::move(ending), startMoney);
    Frames(1);
  }
  void SetMoney(float money) { PlayerTestAccess::SetMoney(*level.player, money); }
  // A tap: press and release at one screen point, seen in the next frame.
  void Tap(engine::Vec2 at) {
    engine.input().Press(0, at);
    engine.input().Release(0, at);
    Frames(1);
  }
  void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
  // The default of -1 tells a missing entry apart from a stored 0.
  [[nodiscard]] std::int32_t StoredGold() { return engine.keyValueStore().GetInt("Gold", -1); }

  HudLevel level;
  std::vector<engine::Json> traced;

 private:
  int sink_ = 0;
};

}  // namespace testing_support
