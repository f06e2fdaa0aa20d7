/*
 * Runs the outfit shop from the button that opens it to the purchase. Every update asks Ready for
 * the wardrobe, whose first success also dresses the runner, and goes on to the screen's own work
 * only while it is open. Open builds the cards once, then places and fills everything; after that
 * Layout and ShowCards repeat each frame, while ShowSelection follows a change of item or
 * ownership. Taps change _selected, _first or the wardrobe itself, and the display is then redrawn
 * from those. Events from EndScreenController close the screen when a level starts and bring up
 * the end button after gold is stored.
 */
#include "hud/WardrobeScreen.h"

#include <algorithm>
#include <cmath>

#include "core/DataHelper.h"
#include "core/Wardrobe.h"
#include "engine/Engine.h"
#include "engine/camera/Camera.h"
#include "engine/content/AssetReferenceLoad.h"
#include "engine/device/Analytics.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "engine/ui/BoundMethods.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFormat.h"
#include "hud/EndScreenController.h"
#include "feedback/GameMoments.h"
#include "feedback/HapticManager.h"

namespace {

using Self = WardrobeScreen;
using Larkspan::Wardrobe;
using Larkspan::WardrobeItem;

// The strings are the names content uses for the fields, so renaming one means changing the
// content as well. Of the references, panel alone is registered as required; the code below tests
// the others before using them.
const bool kRegistered = engine::RegisterComponent<WardrobeScreen>(
    "WardrobeScreen", engine::Field("catalogue", &Self::catalogue), engine::Field("runner", &Self::runner),
    engine::Field("mannequin", &Self::mannequin), engine::Field("stage", &Self::stage),
    engine::Field("turntable", &Self::turntable), engine::RequiredField("panel", &Self::panel),
    engine::Field("startButton", &Self::startButton), engine::Field("endButton", &Self::endButton),
    engine::Field("content", &Self::content), engine::Field("actions", &Self::actions),
    engine::Field("rows", &Self::rows), engine::Field("card", &Self::card), engine::Field("goldText", &Self::goldText),
    engine::Field("itemText", &Self::itemText), engine::Field("buyButton", &Self::buyButton),
    engine::Field("buyLabel", &Self::buyLabel), engine::Field("wearButton", &Self::wearButton),
    engine::Field("wornBadge", &Self::wornBadge), engine::Field("cardWidth", &Self::cardWidth),
    engine::Field("cardGap", &Self::cardGap), engine::Field("turnSpeed", &Self::turnSpeed),
    engine::Field("priceColor", &Self::priceColor), engine::Field("unaffordableColor", &Self::unaffordableColor),
    engine::Field("cardColor", &Self::cardColor), engine::Field("ownedCardColor", &Self::ownedCardColor),
    engine::Field("selectedOutline", &Self::selectedOutline), engine::Field("cardOutline", &Self::cardOutline));

// These take the integer a button carries as its argument, so they are registered apart from the
// argument-free ones in Methods(). BuildCards relies on the exact name "SelectItem".
const bool kIntMethods = engine::ui::RegisterIntMethods<WardrobeScreen>(
    {{"SelectItem", &Self::SelectItem}, {"PageLeft", &Self::PageLeft}, {"PageRight", &Self::PageRight}});

constexpr float kShakeSeconds = 0.35f;
// The end screen's reward icons land within a second of the first stored total.
constexpr double kAfterGoldStored = 1.2;
// The double with its pedestal: how tall, and how much of the screen's height it takes.
constexpr float kStageHeight = 2.7f;
// Dividing the stage's height by the share gives the height of the view at its distance: 2.7 /
// 0.36 = 7.5 units in portrait, 2.7 / 0.62 or about 4.35 in landscape. A larger share therefore
// brings the double nearer.
constexpr float kPortraitShare = 0.36f;
constexpr float kLandscapeShare = 0.62f;

// An unset reference is passed over, so callers can hand in optional fields without testing them.
void Show(const engine::Ref<engine::Object>& object, bool shown) {
  if (engine::Object* o = object.get()) o->SetActive(shown);
}

bool IsShown(const engine::Ref<engine::Object>& object) {
  const engine::Object* o = object.get();
  return o && o->activeSelf();
}

void SetText(const engine::Ref<engine::ui::Text>& text, std::string value) {
  if (engine::ui::Text* t = text.get()) t->text = std::move(value);
}

// Looks through the direct children only and stops at the first with this name. If that child
// lacks a T the result is null, even when a later child of the same name has one.
template <class T>
T* ChildComponent(engine::Object& parent, std::string_view name) {
  engine::Transform& t = parent.transform();
  for (std::size_t i = 0; i < t.childCount(); ++i) {
    engine::Object& child = t.child(i).object();
    if (child.name() == name) return child.GetComponent<T>();
  }
  return nullptr;
}

// A double holds every 32-bit integer exactly, so the conversion loses nothing.
std::string Gold(std::int32_t amount) { return engine::ui::FormatN0(static_cast<double>(amount)); }

}  // namespace

// The table is built on the first call and shared by all instances, which is why the method
// returns a reference to it.
const engine::MethodTable& WardrobeScreen::Methods() const {
  static const engine::MethodTable methods = engine::MethodTable::Of<WardrobeScreen>({
      {"Open", &Self::Open},
      {"Close", &Self::Close},
      {"Buy", &Self::Buy},
      {"Wear", &Self::Wear},
      {"Nothing", &Self::Nothing},
  });
  return methods;
}

void WardrobeScreen::OnCreated() {
  // The double only shows clothes: it neither meets the level's volumes nor walks.
  if (engine::CharacterCustomization* clothes = mannequin.get()) {
    engine::World& world = object().world();
    engine::Object& body = clothes->object();
    if (auto* collider = body.GetComponent<engine::Collider>()) world.Destroy(*collider);
    if (auto* rigidbody = body.GetComponent<engine::Rigidbody>()) world.Destroy(*rigidbody);
  }
  // The start button keeps the state content gave it, while the end button stays hidden until
  // OnUpdate has waited out a stored collect.
  Show(stage, false);
  Show(panel, false);
  Show(endButton, false);
}

// Subscribes only if the controller already exists at this moment; nothing here tries again until
// the next enable.
void WardrobeScreen::OnEnabled() {
  if (EndScreenController* controller = EndScreenController::Instance()) {
    controller->LevelStarted.Subscribe(this, &WardrobeScreen::OnLevelStarted);
    controller->GoldStored.Subscribe(this, &WardrobeScreen::OnGoldStored);
  }
}

// Must name the same object and methods as OnEnabled, so that no event reaches this screen while
// it is disabled.
void WardrobeScreen::OnDisabled() {
  if (EndScreenController* controller = EndScreenController::Instance()) {
    controller->LevelStarted.Unsubscribe(this, &WardrobeScreen::OnLevelStarted);
    controller->GoldStored.Unsubscribe(this, &WardrobeScreen::OnGoldStored);
  }
}

// Returns null while the catalogue is not available; OnUpdate calls it every frame, so the lookup
// is simply repeated until it succeeds.
Wardrobe* WardrobeScreen::Ready() {
  const Larkspan::WardrobeCatalogue* items = catalogue.get();
  if (!items) return nullptr;
  Wardrobe& wardrobe = Wardrobe::OfRun(*items);
  // The flag is set before the runner is looked up, so dressing is tried once per screen object.
  // Repeating it each frame would overwrite outfits that other code puts on the runner later.
  if (!_dressed) {
    _dressed = true;
    if (engine::CharacterCustomization* clothes = runner.get()) wardrobe.Dress(*clothes);
  }
  return &wardrobe;
}

// _started has to be set before Close, which reads it to decide against showing the start button
// again and against redressing the runner. The button is hidden here as well because Close returns
// at once when the screen is not open.
void WardrobeScreen::OnLevelStarted() {
  _started = true;
  Show(startButton, false);
  Close();
}

// Unscaled time keeps the wait running when the game's time scale is changed. A second collect
// within the wait starts it afresh.
void WardrobeScreen::OnGoldStored(std::int32_t /*total*/) {
  _goldStoredAt = object().world().engine().time().unscaledTime();
}

void WardrobeScreen::OnUpdate() {
  Wardrobe* wardrobe = Ready();
  engine::Engine& engine = object().world().engine();
  // A negative time means no collect is pending. Without a wardrobe the time is kept, so the
  // button appears on the first later frame that has one.
  if (_goldStoredAt >= 0 && engine.time().unscaledTime() - _goldStoredAt >= kAfterGoldStored && wardrobe) {
    _goldStoredAt = -1;
    Show(endButton, true);
  }
  if (!_open) return;
  const float dt = engine.time().unscaledDeltaTime();
  // Wrapping at 360 keeps the angle small, so adding a tiny step does not lose precision after a
  // long stay: 359.8 + 0.5 becomes 0.3.
  _turn = std::fmod(_turn + turnSpeed * dt, 360.0f);
  if (engine::Object* table = turntable.get()) {
    // The stage shares the camera's axes and stands ahead along +z, so a half turn points the
    // turntable's own +z back at the camera when _turn is 0.
    table->transform().SetLocalRotation(engine::AngleAxis(180.0f + _turn, engine::Vec3(0, 1, 0)));
  }
  if (engine::Object* buy = buyButton.get()) {
    if (_shake > 0) {
      // The offset is a sine of 9 swings per second whose height falls linearly from 18 to 0. Over
      // 0.35 s that makes about three swings, and halfway through (k = 0.5) the button strays at
      // most 9 from its rest. The clamp at 0 makes the last step land exactly on _buyAt.
      _shake = std::max(0.0f, _shake - dt);
      const float k = _shake / kShakeSeconds;
      const float offset = 18.0f * k * std::sin((kShakeSeconds - _shake) * 2 * 3.14159265f * 9);
      buy->transform().SetLocalPosition(_buyAt + engine::Vec3(offset, 0, 0));
    } else {
      buy->transform().SetLocalPosition(_buyAt);
    }
  }
  // Rows may hold more or fewer cards when the screen turns.
  Layout();
  ShowCards();
}

// Runs after the updates and repeats the placement each frame, so a changed field of view or
// screen shape is followed at once.
void WardrobeScreen::OnLateUpdate() {
  if (_open) PlaceStage();
}

// Hangs the stage on the main camera and finds the distance at which it fills its share of the
// view. Without a stage or a camera nothing moves.
void WardrobeScreen::PlaceStage() {
  engine::Object* place = stage.get();
  const engine::Camera* camera = engine::Camera::Main();
  if (!place || !camera) return;
  const engine::Screen& screen = object().world().engine().screen();
  const float aspect = screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1;
  const bool landscape = aspect > 1;
  const float tanHalf = std::tan(camera->fieldOfView * 0.5f * 3.14159265f / 180.0f);
  // Far enough that the double takes its share of the screen's height.
  const float visibleHeight = kStageHeight / (landscape ? kLandscapeShare : kPortraitShare);
  // Half the view's height over the tangent of half its angle. In portrait with a 60 degree field
  // of view that is 3.75 / 0.577, about 6.5 units ahead.
  const float distance = visibleHeight * 0.5f / tanHalf;
  const float halfHeight = visibleHeight * 0.5f;
  // Portrait: in the band between the top bar and the rows; landscape: the left half.
  const engine::Vec3 centre = landscape ? engine::Vec3(-halfHeight * aspect * 0.58f, 0.02f * visibleHeight, distance)
                                        : engine::Vec3(0, 0.2f * visibleHeight, distance);
  if (place->transform().parent() != &camera->transform()) place->transform().SetParent(&camera->transform(), false);
  // The stage's origin is at its foot, so half its height is taken off the centre. In portrait the
  // centre is 0.2 * 7.5 = 1.5 up and the foot 0.15, just above the middle of the screen where the
  // rows' area ends. In landscape 0.58 of the half width to the left is 21% of the full width, the
  // middle of the 42% that Layout leaves free.
  place->transform().SetLocalPosition(centre - engine::Vec3(0, kStageHeight * 0.5f, 0));
  place->transform().SetLocalRotation(engine::kIdentityRotation);
  // The double stands on the turntable, wherever the level's load put it.
  if (engine::CharacterCustomization* clothes = mannequin.get()) {
    clothes->object().transform().SetLocalPosition(engine::Vec3(0.0f));
  }
}

void WardrobeScreen::Layout() {
  const engine::Screen& screen = object().world().engine().screen();
  const bool landscape = screen.width > screen.height;
  // The anchors adapt to size changes by themselves, so the work is repeated only when the
  // orientation flips. Open sets _laidOut to -1, which matches neither orientation and forces a
  // pass.
  if (_laidOut == static_cast<int>(landscape)) return;
  _laidOut = static_cast<int>(landscape);
  constexpr float kActionsHeight = 170, kTopBar = 160, kRowPitch = 150, kRowHeight = 136;
  if (engine::ui::RectPlacement* area = content.get()) {
    area->pivot = {0.5f, 0.5f};
    area->SetAnchorMin(landscape ? engine::Vec2(0.42f, 0) : engine::Vec2(0, 0));
    area->SetAnchorMax(landscape ? engine::Vec2(1, 1) : engine::Vec2(1, 0.5f));
    // Upright, the area fills the lower half above the actions bar. In landscape the bar lies
    // under the left 42%, so the rows can reach the bottom edge and give up only the top bar's
    // height.
    area->SetOffsetMin({0, landscape ? 0.0f : kActionsHeight});
    area->SetOffsetMax({0, landscape ? -kTopBar : 0.0f});
    // The rows stand in the middle of their area, one below the other.
    const float total = kRowPitch * static_cast<float>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      engine::ui::RectPlacement* row = rows[i].get();
      engine::Transform* holder = row ? row->transform().parent() : nullptr;
      auto* line = holder ? holder->object().GetComponent<engine::ui::RectPlacement>() : nullptr;
      if (!line) continue;
      line->SetAnchorMin({0, 0.5f});
      line->SetAnchorMax({1, 0.5f});
      line->sizeDelta = {-24, kRowHeight};
      // Rows are centred about the area's middle: three of them make a total of 450 and stand at
      // 150, 0 and -150.
      line->SetAnchoredPosition({0, total * 0.5f - kRowPitch * (static_cast<float>(i) + 0.5f)});
      row->SetAnchorMin({0, 0});
      row->SetAnchorMax({1, 1});
      // With anchors stretched from 0 to 1 the size is relative to the holder: 148 is kept free at
      // either end, for an arrow 136 wide and a gap of 12.
      row->sizeDelta = {-2 * (kRowHeight + 12), 0};
      row->SetAnchoredPosition({0, 0});
      const auto place = [&](std::string_view name, float x, float side) {
        if (auto* arrow = ChildComponent<engine::ui::RectPlacement>(holder->object(), name)) {
          arrow->SetAnchorMin({side, 0.5f});
          arrow->SetAnchorMax({side, 0.5f});
          arrow->sizeDelta = {kRowHeight, kRowHeight};
          arrow->SetAnchoredPosition({x, 0});
        }
      };
      place("Left", kRowHeight * 0.5f, 0);
      place("Right", -kRowHeight * 0.5f, 1);
    }
  }
  if (engine::ui::RectPlacement* bar = actions.get()) {
    bar->pivot = {0.5f, 0};
    bar->SetAnchorMin({0, 0});
    bar->SetAnchorMax({landscape ? 0.42f : 1.0f, 0});
    bar->sizeDelta = {0, kActionsHeight};
    bar->SetAnchoredPosition({0, 0});
    // The name from the bar's left end, the buttons from its right, so both stay inside
    // however narrow the bar is.
    constexpr float kMargin = 24;
    // Moves a placement to the bar's left (side 0) or right (side 1) end and keeps its height.
    // With a centred pivot, a 300 wide button gets 150 + 24 = 174, so its outer edge stands 24
    // inside the bar.
    const auto pin = [&](engine::ui::RectPlacement* placement, float side) {
      if (!placement) return;
      const float y = placement->anchoredPosition().y;
      placement->SetAnchorMin({side, 0.5f});
      placement->SetAnchorMax({side, 0.5f});
      const float half = placement->sizeDelta.x * 0.5f + kMargin;
      placement->SetAnchoredPosition({side == 0 ? half : -half, y});
    };
    if (engine::ui::Text* name = itemText.get()) pin(name->object().GetComponent<engine::ui::RectPlacement>(), 0);
    for (const engine::Ref<engine::Object>& button : {buyButton, wearButton, wornBadge}) {
      if (engine::Object* o = button.get()) pin(o->GetComponent<engine::ui::RectPlacement>(), 1);
    }
    // Where Buy rests between shakes.
    if (engine::Object* buy = buyButton.get()) _buyAt = buy->transform().localPosition();
  }
}

// Does nothing when already open, which protects _startShown and _endShown: a second pass would
// record the buttons as hidden, and Close could not bring them back.
void WardrobeScreen::Open() {
  Wardrobe* wardrobe = Ready();
  if (_open || !wardrobe) return;
  _open = true;
  if (!_cardsBuilt) BuildCards(wardrobe->catalogue());
  // Layout records this again when there is an actions bar; this line covers a screen without one.
  if (engine::Object* buy = buyButton.get()) _buyAt = buy->transform().localPosition();
  _turn = 0;
  _selected.clear();
  // Starts on the first slot that wears something, passing over worn items whose element is
  // negative. If there is none, the selection stays empty and ShowSelection hides the buttons.
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    const WardrobeItem* worn = wardrobe->Worn(static_cast<engine::ClothingSlot>(slot));
    if (_selected.empty() && worn && worn->element >= 0) _selected = worn->id;
  }
  // Clears previews left on the double from the last visit, since Close redresses the runner but
  // not the double.
  if (engine::CharacterCustomization* clothes = mannequin.get()) wardrobe->Dress(*clothes);
  _shownGold = wardrobe->Gold();
  // The buttons that open it stand where its rows are: hidden while it is open.
  _startShown = IsShown(startButton);
  _endShown = IsShown(endButton);
  Show(startButton, false);
  Show(endButton, false);
  Show(panel, true);
  Show(stage, true);
  _laidOut = -1;
  // Has to come before ShowCards, which works out how many cards fit from the row width set here.
  Layout();
  PlaceStage();
  ShowCards();
  ShowSelection();
  engine::AnalyticsParameters parameters;
  parameters.Set("Level", std::to_string(Larkspan::DataHelper::LevelNo()));
  engine::Analytics::LogEvent("Wardrobe_open", parameters);
}

void WardrobeScreen::Close() {
  if (!_open) return;
  _open = false;
  _shake = 0;
  // A shake cut short would leave the button off its place, and the next Open would then take that
  // as its rest position.
  if (engine::Object* buy = buyButton.get()) buy->transform().SetLocalPosition(_buyAt);
  Show(panel, false);
  Show(stage, false);
  Show(startButton, _startShown && !_started);
  Show(endButton, _endShown);
  // What was tried on goes; the runner wears what is worn.
  if (Wardrobe* wardrobe = Wardrobe::Current()) {
    // Once the level has started the runner is left as it is, so a change made from the end screen
    // does not alter the finished level's runner.
    if (engine::CharacterCustomization* clothes = runner.get(); clothes && !_started) wardrobe->Dress(*clothes);
  }
}

// Makes one card per catalogue item, in catalogue order, so that _cards, _cardSlotIndex and the
// items share one index. The flag is set first: without a card to copy, _cards stays empty and
// ShowCards has nothing to draw.
void WardrobeScreen::BuildCards(const Larkspan::WardrobeCatalogue& items) {
  _cardsBuilt = true;
  const engine::Object* prototype = card.get();
  if (!prototype) return;
  engine::World& world = object().world();
  std::array<std::int32_t, kSlots> counts{};
  for (std::size_t i = 0; i < items.items.size(); ++i) {
    const WardrobeItem& item = items.items[i];
    const auto slot = static_cast<std::size_t>(item.slot);
    // Counts within the item's slot: items of slots 0, 1, 0 get the places 0, 0, 1.
    _cardSlotIndex.push_back(counts[slot]++);
    if (slot >= rows.size() || !rows[slot]) {
      // An empty reference holds the place of an item without a row; skipping it would shift every
      // later card onto the wrong item.
      _cards.emplace_back();
      continue;
    }
    engine::Object& copy = world.Instantiate(*prototype, &rows[slot]->transform());
    copy.SetName("Card " + item.id);
    copy.SetActive(true);
    if (auto* button = copy.GetComponent<engine::ui::Button>()) {
      button->target = this;
      button->method = "SelectItem";
      button->hasArgument = true;
      button->argument = static_cast<std::int32_t>(i);
    }
    SetText(ChildComponent<engine::ui::Text>(copy, "Name"), item.name);
    _cards.emplace_back(&copy);
  }
}

std::int32_t WardrobeScreen::CardsPerRow() const {
  const engine::ui::RectPlacement* row = rows.empty() ? nullptr : rows.front().get();
  if (!row) return 1;
  const float width = row->size().x;
  // Each card but the last needs a gap, so one gap is added to the width before dividing. With 180
  // and 14, a row of 762 gives 776 / 194 = 4 cards, while 761 gives 3. At least one is reported,
  // however narrow the row.
  return std::max<std::int32_t>(1, static_cast<std::int32_t>((width + cardGap) / (cardWidth + cardGap)));
}

std::int32_t WardrobeScreen::FirstShown(std::int32_t slot) const {
  return slot >= 0 && static_cast<std::size_t>(slot) < kSlots ? _first[static_cast<std::size_t>(slot)] : 0;
}

// Redraws every card from the wardrobe's present state. It runs each frame while open, so the page
// positions and card places also follow a change in row width.
void WardrobeScreen::ShowCards() {
  Wardrobe* wardrobe = Wardrobe::Current();
  if (!wardrobe) return;
  const auto& items = wardrobe->catalogue().items;
  const std::int32_t perRow = CardsPerRow();
  std::array<std::int32_t, kSlots> counts{};
  for (const WardrobeItem& item : items) ++counts[static_cast<std::size_t>(item.slot)];
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    // Keeps the last page full: 7 cards at 4 per row allow a first card of 0 to 3. When all cards
    // fit, the upper limit is 0.
    _first[slot] = std::clamp(_first[slot], 0, std::max(0, counts[slot] - perRow));
  }
  const std::int32_t gold = wardrobe->Gold();
  // The shown cards stand in the middle of their row, between the arrows.
  const engine::ui::RectPlacement* firstRow = rows.empty() ? nullptr : rows.front().get();
  const float rowWidth = firstRow ? firstRow->size().x : 0;
  // Four cards take 4 * 194 - 14 = 762, so in a row of 800 they begin at 19 and the first card's
  // centre is at 109.
  const float used = static_cast<float>(perRow) * (cardWidth + cardGap) - cardGap;
  const float left = std::max(0.0f, (rowWidth - used) * 0.5f);
  for (std::size_t i = 0; i < items.size() && i < _cards.size(); ++i) {
    engine::Object* copy = _cards[i].get();
    if (!copy) continue;
    const WardrobeItem& item = items[i];
    const auto slot = static_cast<std::size_t>(item.slot);
    const std::int32_t place = _cardSlotIndex[i] - _first[slot];
    const bool shown = place >= 0 && place < perRow;
    if (copy->activeSelf() != shown) copy->SetActive(shown);
    if (!shown) continue;
    if (auto* rect = copy->GetComponent<engine::ui::RectPlacement>()) {
      rect->SetAnchorMin({0, 0.5f});
      rect->SetAnchorMax({0, 0.5f});
      rect->SetAnchoredPosition({left + cardWidth * 0.5f + static_cast<float>(place) * (cardWidth + cardGap), 0});
    }
    const bool owned = wardrobe->Owns(item.id);
    // Compared by address, so the wardrobe must hand back a pointer into this same catalogue; a
    // copy of the item would not count as worn.
    const bool worn = wardrobe->Worn(item.slot) == &item;
    if (auto* image = copy->GetComponent<engine::ui::Image>()) {
      image->color = owned ? ownedCardColor : cardColor;
      image->outlineColor = item.id == _selected ? selectedOutline : cardOutline;
      image->outlineWidth = item.id == _selected ? 10.0f : 5.0f;
    }
    if (auto* price = ChildComponent<engine::ui::Text>(*copy, "Price")) {
      price->text = worn ? "WORN" : owned ? "OWNED" : Gold(item.price);
      price->color = !owned && item.price > gold ? unaffordableColor : priceColor;
    }
    // The coin belongs beside a price, not beside "OWNED" or "WORN". Its state is wrong exactly
    // when it equals owned, so it is switched only then and not every frame.
    if (auto* coin = ChildComponent<engine::ui::Image>(*copy, "Coin"); coin && coin->object().activeSelf() == owned) {
      coin->object().SetActive(!owned);
    }
  }
  SetText(goldText, Gold(_shownGold));
}

// Refreshes the actions bar for the selected item, then the cards. Without an item the name is
// blank and all three objects are hidden.
void WardrobeScreen::ShowSelection() {
  Wardrobe* wardrobe = Wardrobe::Current();
  const WardrobeItem* item = wardrobe ? wardrobe->catalogue().Find(_selected) : nullptr;
  SetText(itemText, item ? item->name : std::string());
  const bool owned = item && wardrobe->Owns(item->id);
  const bool worn = item && wardrobe->Worn(item->slot) == item;
  Show(buyButton, item && !owned);
  Show(wearButton, owned && !worn);
  Show(wornBadge, worn);
  SetText(buyLabel, item ? "BUY " + Gold(item->price) : std::string("BUY"));
  // Too high a price changes only the colour. The button stays active so that a tap still reaches
  // Buy, which answers with the shake.
  if (engine::ui::Text* label = buyLabel.get(); label && item) {
    label->color = item->price > wardrobe->Gold() ? unaffordableColor : engine::Color{1, 1, 1, 1};
  }
  ShowCards();
}

// Changes the double alone; the wardrobe learns nothing until Buy or Wear. Previews in other slots
// stay on, so a whole outfit can be tried together. An index outside the catalogue is ignored.
void WardrobeScreen::SelectItem(std::int32_t index) {
  Wardrobe* wardrobe = Wardrobe::Current();
  if (!_open || !wardrobe || index < 0 || static_cast<std::size_t>(index) >= wardrobe->catalogue().items.size()) return;
  const WardrobeItem& item = wardrobe->catalogue().items[static_cast<std::size_t>(index)];
  _selected = item.id;
  if (engine::CharacterCustomization* clothes = mannequin.get()) clothes->SetElement(item.slot, item.element);
  ShowSelection();
}

// The wardrobe decides the outcome. A refusal for lack of gold starts the shake that OnUpdate
// plays out, any other result but Bought ends silently, and a purchase is reported before the
// totals and buttons are refreshed.
void WardrobeScreen::Buy() {
  Wardrobe* wardrobe = Wardrobe::Current();
  const WardrobeItem* item = wardrobe ? wardrobe->catalogue().Find(_selected) : nullptr;
  if (!_open || !item) return;
  const Larkspan::BuyResult result = wardrobe->Buy(item->id);
  if (result == Larkspan::BuyResult::Unaffordable) {
    _shake = kShakeSeconds;
    DefaultNamespace::GameMoments::Raise(DefaultNamespace::GameMoment::BuyRefused);
    DefaultNamespace::HapticManager::Play(DefaultNamespace::HapticKind::Failure);
    return;
  }
  if (result != Larkspan::BuyResult::Bought) return;
  engine::AnalyticsParameters parameters;
  parameters.Set("Item", item->id);
  parameters.Set("Price", std::to_string(item->price));
  engine::Analytics::LogEvent("Wardrobe_buy", parameters);
  DefaultNamespace::GameMoments::Raise(DefaultNamespace::GameMoment::Purchase);
  DefaultNamespace::HapticManager::Play(DefaultNamespace::HapticKind::Success);
  // The totals count down to what is left.
  const std::int32_t left = wardrobe->Gold();
  _shownGold = left;
  if (EndScreenController* controller = EndScreenController::Instance()) controller->ShowGoldTotal(left);
  ShowSelection();
}

// Records the choice in the wardrobe and stops without a report if that is refused. The runner is
// not touched here; Close dresses it if the level has not started.
void WardrobeScreen::Wear() {
  Wardrobe* wardrobe = Wardrobe::Current();
  const WardrobeItem* item = wardrobe ? wardrobe->catalogue().Find(_selected) : nullptr;
  if (!_open || !item || !wardrobe->Wear(item->id)) return;
  engine::AnalyticsParameters parameters;
  parameters.Set("Item", item->id);
  engine::Analytics::LogEvent("Wardrobe_wear", parameters);
  ShowSelection();
}

void WardrobeScreen::PageLeft(std::int32_t slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= kSlots) return;
  _first[static_cast<std::size_t>(slot)] = std::max(0, _first[static_cast<std::size_t>(slot)] - 1);
  ShowCards();
}

void WardrobeScreen::PageRight(std::int32_t slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= kSlots) return;
  // Has no upper limit of its own; ShowCards pulls it back. With 7 cards at 4 per row, a press at
  // 3 gives 4 and is clamped to 3 again.
  ++_first[static_cast<std::size_t>(slot)];
  ShowCards();
}
