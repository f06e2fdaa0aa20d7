#pragma once
// The wardrobe screen: opened from the start screen (before the tap to start) and
// from the end screen once the collected gold is stored. The runner's double turns on
// a pedestal in front of the camera; below it (beside it on a landscape screen) a row
// of item cards per slot, paged with arrows, each with its name and price, the owned
// and worn ones marked. Tapping a card previews the item; Buy takes its price from the
// gold, Wear keeps it for every run. A price the gold does not reach is shown in
// another colour, and its Buy only shakes and sounds.
//
// At the start of every level it dresses the runner in the worn outfit, under the
// ending preview's outfits, which set the slots they name over it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/WardrobeCatalogue.h"
#include "engine/anim/CharacterCustomization.h"
#include "engine/base/Color.h"
#include "engine/content/AssetReference.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine::ui {
class Image;
class RectPlacement;
class Text;
}  // namespace engine::ui

namespace Larkspan {
class Wardrobe;
}

class WardrobeScreen : public engine::Behaviour {
 public:
  static constexpr std::size_t kSlots = engine::CharacterCustomization::kSlotCount;

  engine::AssetReference<Larkspan::WardrobeCatalogue> catalogue;
  engine::Ref<engine::CharacterCustomization> runner;        // the level's runner, dressed at the start
  engine::Ref<engine::CharacterCustomization> mannequin;     // the double on the pedestal
  engine::Ref<engine::Object> stage;                         // the pedestal and the double, in front of the camera
  engine::Ref<engine::Object> turntable;                     // what turns: the double
  engine::Ref<engine::Object> panel;                         // the screen, shown while open
  engine::Ref<engine::Object> startButton;                   // on the start screen
  engine::Ref<engine::Object> endButton;                     // on the end screen, once the gold is stored
  engine::Ref<engine::ui::RectPlacement> content;            // the rows' area: portrait below, landscape right
  engine::Ref<engine::ui::RectPlacement> actions;            // the item's name and its buttons
  std::vector<engine::Ref<engine::ui::RectPlacement>> rows;  // one per slot, the cards' parent
  engine::Ref<engine::Object> card;                          // the card copied for each item (hidden)
  engine::Ref<engine::ui::Text> goldText;
  engine::Ref<engine::ui::Text> itemText;  // the previewed item's name
  engine::Ref<engine::Object> buyButton;
  engine::Ref<engine::ui::Text> buyLabel;
  engine::Ref<engine::Object> wearButton;
  engine::Ref<engine::Object> wornBadge;  // in place of the buttons for the worn item
  float cardWidth = 180;
  float cardGap = 14;
  float turnSpeed = 30;  // degrees per second
  engine::Color priceColor{0.169f, 0.176f, 0.259f, 1};
  engine::Color unaffordableColor{0.941f, 0.322f, 0.31f, 1};
  engine::Color cardColor{1, 1, 1, 1};
  engine::Color ownedCardColor{0.86f, 0.96f, 0.88f, 1};
  engine::Color selectedOutline{0.29f, 0.482f, 0.969f, 1};
  engine::Color cardOutline{0.169f, 0.176f, 0.259f, 0.35f};

  void Open();
  void Close();
  // The catalogue's item `index`, previewed on the double.
  void SelectItem(std::int32_t index);
  void Buy();
  void Wear();
  // Pages the row of slot `slot` one card further or back.
  void PageLeft(std::int32_t slot);
  void PageRight(std::int32_t slot);
  // Swallows taps on the dim behind the screen.
  void Nothing() {}

  [[nodiscard]] bool IsOpen() const { return _open; }
  // The previewed item's id; empty when none.
  [[nodiscard]] const std::string& selected() const { return _selected; }
  // The first card shown in a slot's row.
  [[nodiscard]] std::int32_t FirstShown(std::int32_t slot) const;
  // How many cards a row shows at once on the present screen.
  [[nodiscard]] std::int32_t CardsPerRow() const;

  [[nodiscard]] std::string_view TypeName() const override { return "WardrobeScreen"; }
  [[nodiscard]] const engine::MethodTable& Methods() const override;

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnUpdate() override;
  void OnLateUpdate() override;

 private:
  Larkspan::Wardrobe* Ready();
  void OnLevelStarted();
  void OnGoldStored(std::int32_t total);
  void BuildCards(const Larkspan::WardrobeCatalogue& items);
  void ShowCards();
  void ShowSelection();
  void PlaceStage();
  // Places the rows and the buttons for an upright or a landscape screen.
  void Layout();

  bool _open = false;
  bool _dressed = false;
  bool _cardsBuilt = false;
  bool _started = false;
  bool _startShown = false;  // the opening buttons shown before it opened
  bool _endShown = false;
  double _goldStoredAt = -1;  // unscaled time of the last stored collect
  std::string _selected;
  std::array<std::int32_t, kSlots> _first{};
  // The card of each catalogue item, by index.
  std::vector<engine::Ref<engine::Object>> _cards;
  std::vector<std::int32_t> _cardSlotIndex;  // its place in its slot's row
  float _turn = 0;
  float _shake = 0;  // seconds of shake left
  engine::Vec3 _buyAt{0.0f};
  std::int32_t _shownGold = 0;
  int _laidOut = -1;  // 1 landscape, 0 upright, -1 not yet
};
