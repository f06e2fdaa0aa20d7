#pragma once
// The level scene's screen-space interface: the tap to start, the in-level HUD and
// the end screen. It starts the level on the first tap and ends it on the first
// result the runner reports; it counts the level's money, lets the player collect
// it once (plain or doubled) into the stored gold total, previews the ending the
// balance leads to, and loads the next level (or the same again) from the end screen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Event.h"
#include "engine/base/MathUtil.h"
#include "engine/content/AssetReference.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/tween/TweenHandle.h"
#include "hud/PossibleEnding.h"

namespace engine {
class Camera;
class CharacterCustomization;
class TweenAnimation;
namespace ui {
class Image;
class RectPlacement;
class Text;
}  // namespace ui
}  // namespace engine

class Player;

class EndScreenController : public engine::Behaviour {
 public:
  static constexpr std::string_view kGoldKey = "Gold";

  // Raised by TappedToStart before the level lifecycle hears of the start.
  engine::Event<> LevelStarted;
  // Raised whenever a collect has stored the gold total (with the total).
  engine::Event<std::int32_t> GoldStored;

  static EndScreenController* Instance();

  // Content (see the field list of the type's registration).
  engine::Ref<Player> player;
  engine::Ref<engine::ui::Text> levelText;
  engine::Ref<engine::Object> winButton;
  engine::Ref<engine::Object> loseButton;
  engine::Ref<engine::ui::Text> endText;
  engine::Ref<engine::Object> endPanel;
  engine::Ref<engine::ui::Text> countText;
  engine::Ref<engine::ui::Image> moneyIcon;  // required; templates: copied, never shown themselves
  engine::Ref<engine::ui::Image> gemIcon;    // its object's own active state selects gem mode
  engine::Ref<engine::ui::Image> goldIcon;   // required
  engine::Ref<engine::Object> gemStat;
  engine::Ref<engine::Object> goldStat;          // required
  engine::Ref<engine::ui::Text> totalValueText;  // optional
  std::vector<engine::Ref<engine::Object>> gemObjects;
  std::vector<engine::Ref<engine::Object>> goldObjects;
  std::vector<engine::Ref<engine::Object>> ribbons;      // at least one
  std::vector<engine::Ref<engine::Object>> backgrounds;  // at least one
  std::vector<engine::Ref<engine::Object>> stars;        // at least three
  std::string winText = "YOU WIN";
  std::string loseText = "YOU LOSE";
  engine::Ref<engine::Object> confettiesParent;
  engine::Ref<engine::ui::Text> inLevelText;       // optional
  engine::Ref<engine::ui::Text> currentLevelText;  // optional
  engine::Ref<engine::ui::Text> nextLevelText;     // optional
  engine::Ref<engine::ui::Text> debtText;
  engine::Ref<engine::ui::Image> fillBar;
  engine::Ref<engine::ui::Image> redFill;
  engine::Ref<engine::ui::Image> greenFill;
  engine::AssetReference<PossibleEnding> possibleEnding;
  engine::Ref<engine::Object> inLevelUIParent;  // optional
  engine::Ref<engine::Object> tapToStartButton;
  engine::Ref<engine::ui::Image> endingImage;
  engine::Ref<engine::ui::RectPlacement> endingImageRect;
  engine::Ref<engine::CharacterCustomization> characterCustomization;
  engine::Ref<engine::TweenAnimation> heartBeatColor;
  engine::Ref<engine::TweenAnimation> heartBeatScale;

  // Bound by the content to the tap-to-start control.
  void TappedToStart();
  // Ends the level once per scene.
  void LevelCompleted(bool win);
  // Counts collected money; `position` is where it was collected.
  void MoneyCollected(std::int32_t number, engine::Vec3 position);
  void SetStarNumber(std::int32_t i);
  void ShowConfetties();

  // Bound by the content to the end screen's controls.
  void NextButtonTapped();
  void TryAgainButtonTapped();
  void CollectButtonTapped();
  void DoubleCollectButtonTapped();
  void GoldCollectedThisLevel(std::int32_t number);
  void ChangeToGold();
  void ChangeToGem();
  void ChangeRibbon();
  void ChangeBackground();
  // The gold total changed elsewhere (the wardrobe spent some): the counter counts to it.
  void ShowGoldTotal(std::int32_t total);

  [[nodiscard]] std::string_view TypeName() const override { return "EndScreenController"; }
  [[nodiscard]] const engine::MethodTable& Methods() const override;

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnUpdate() override;
  void OnDisabled() override;

 private:
  friend struct EndScreenControllerTestAccess;

  // Sets Instance; lives apart from the rest (see EndScreenControllerInstance.cpp).
  engine::Task<> ShowEndButton(bool win);
  void UpdateHud();
  void UpdateEndingPreview();
  void OnFinishLine();
  void CountUpPickup(std::int32_t number);
  void SpawnCollectables(float spawnCount, bool single);
  void CollectCollectables(engine::ui::Image& collectable);
  void GoldCollectedTotal(std::int32_t number);
  void StoreGold(std::int32_t total);
  void LoadCurrentLevel();
  void BuildEndingImageTweens();

  std::int32_t _countLevel = 0;
  std::int32_t _countTotal = 0;
  std::int32_t _ribbonNumber = 0;
  std::int32_t _backgroundNumber = 0;
  std::int32_t _prefIndex = 0;
  bool _goldCollected = false;
  engine::Ref<engine::Camera> _mainCam;
  engine::TweenHandle _twCountMoney;
  bool _levelEnd = false;
  std::int32_t _endingIndex = -1;
  engine::TweenHandle _endingImageTween;
  engine::SequenceHandle _endingImageSequence;
  engine::Ref<Player> _finishLineSource;  // the runner whose finish line we listen to
  // The balance label and the balance it was made for.
  std::string _balanceLabel;
  float _labelledBalance = 0;
  bool _balanceLabelled = false;
};
