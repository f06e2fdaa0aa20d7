/*
 * Drives the in-level HUD and the end panel, and turns the money of a level into the stored total.
 * Each frame the player's balance sets the fill bars, the debt label and the ending preview.
 * LevelCompleted acts once and starts a routine that shows the panel, then the button. _countLevel
 * gathers what the level earned, while _countTotal is the running total, loaded on enable and
 * stored when a reward has been counted up. Much of the crediting sits in the tweens' kill steps,
 * so a tween that is cut short still has to be killed, not just forgotten.
 */
#include "hud/EndScreenController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/Balance.h"
#include "core/DataHelper.h"
#include "core/Game.h"
#include "engine/Engine.h"
#include "engine/anim/CharacterCustomization.h"
#include "engine/camera/Camera.h"
#include "engine/content/AssetReferenceLoad.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/device/KeyValueStore.h"
#include "engine/scene/SceneSingleton.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/BoundMethods.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFormat.h"
#include "runner/Player.h"
#include "scenes/SceneHandler.h"
#include "feedback/GameMoments.h"

EndScreenController* EndScreenController::Instance() { return engine::SceneSingleton<EndScreenController>::Get(); }

namespace {

using Self = EndScreenController;

// The strings are the names content uses for the fields. Only the RequiredField entries must be
// given, so the code below tests references before it uses them.
const bool kRegistered = engine::RegisterComponent<EndScreenController>(
    "EndScreenController", engine::Field("player", &Self::player), engine::Field("levelText", &Self::levelText),
    engine::Field("winButton", &Self::winButton), engine::Field("loseButton", &Self::loseButton),
    engine::Field("endText", &Self::endText), engine::Field("endPanel", &Self::endPanel),
    engine::Field("countText", &Self::countText), engine::RequiredField("moneyIcon", &Self::moneyIcon),
    engine::Field("gemIcon", &Self::gemIcon), engine::RequiredField("goldIcon", &Self::goldIcon),
    engine::Field("gemStat", &Self::gemStat), engine::RequiredField("goldStat", &Self::goldStat),
    engine::Field("totalValueText", &Self::totalValueText), engine::Field("gemObjects", &Self::gemObjects),
    engine::Field("goldObjects", &Self::goldObjects), engine::Field("ribbons", &Self::ribbons),
    engine::Field("backgrounds", &Self::backgrounds), engine::Field("stars", &Self::stars),
    engine::Field("winText", &Self::winText), engine::Field("loseText", &Self::loseText),
    engine::Field("confettiesParent", &Self::confettiesParent), engine::Field("inLevelText", &Self::inLevelText),
    engine::Field("currentLevelText", &Self::currentLevelText), engine::Field("nextLevelText", &Self::nextLevelText),
    engine::Field("debtText", &Self::debtText), engine::Field("fillBar", &Self::fillBar),
    engine::Field("redFill", &Self::redFill), engine::Field("greenFill", &Self::greenFill),
    engine::Field("possibleEnding", &Self::possibleEnding), engine::Field("inLevelUIParent", &Self::inLevelUIParent),
    engine::Field("tapToStartButton", &Self::tapToStartButton), engine::Field("endingImage", &Self::endingImage),
    engine::Field("endingImageRect", &Self::endingImageRect),
    engine::Field("characterCustomization", &Self::characterCustomization),
    engine::Field("heartBeatColor", &Self::heartBeatColor), engine::Field("heartBeatScale", &Self::heartBeatScale));

// Methods that take a number are registered here; those without an argument are in Methods().
const bool kIntMethods = engine::ui::RegisterIntMethods<EndScreenController>(
    {{"GoldCollectedThisLevel", &Self::GoldCollectedThisLevel}, {"SetStarNumber", &Self::SetStarNumber}});

// Money amounts are 32-bit; a sum past the range stops at its end instead of wrapping.
std::int32_t AddClamped(std::int32_t a, std::int64_t b) {
  // Added in 64 bits, so the sum itself can't overflow for 32-bit amounts: 2147483600 + 100 is
  // 2147483700, which is then clamped to 2147483647.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

void SetText(const engine::Ref<engine::ui::Text>& text, std::string value) {
  if (engine::ui::Text* t = text.get()) t->text = std::move(value);
}

void Show(const engine::Ref<engine::Object>& object, bool shown) {
  if (engine::Object* o = object.get()) o->SetActive(shown);
}

// Reads the object's own flag and not its parents', so a star lit under a hidden panel counts as
// lit. Null counts as inactive.
bool OwnActive(const engine::Object* object) { return object && object->activeSelf(); }

}  // namespace

const engine::MethodTable& EndScreenController::Methods() const {
  static const engine::MethodTable methods = engine::MethodTable::Of<EndScreenController>({
      {"TappedToStart", &Self::TappedToStart},
      {"NextButtonTapped", &Self::NextButtonTapped},
      {"TryAgainButtonTapped", &Self::TryAgainButtonTapped},
      {"CollectButtonTapped", &Self::CollectButtonTapped},
      {"DoubleCollectButtonTapped", &Self::DoubleCollectButtonTapped},
      {"ChangeToGold", &Self::ChangeToGold},
      {"ChangeToGem", &Self::ChangeToGem},
      {"ChangeRibbon", &Self::ChangeRibbon},
      {"ChangeBackground", &Self::ChangeBackground},
      {"ShowConfetties", &Self::ShowConfetties},
  });
  return methods;
}

// Lifecycle ---------------------------------------------------------------------

void EndScreenController::OnCreated() {
  engine::SceneSingleton<EndScreenController>::Set(*this);
  // Looked up once; MoneyCollected copes with there being no camera.
  _mainCam = engine::Camera::Main();
  BuildEndingImageTweens();
}

// Prepares two animations of the same node's scale: one grows the preview and leaves it up, the
// other grows it and takes it away again. Both start paused and are kept after they finish, so
// that UpdateEndingPreview can rewind and replay them. Because they share the node, only one may
// run at a time.
void EndScreenController::BuildEndingImageTweens() {
  engine::ui::RectPlacement* rect = endingImageRect.get();
  if (!rect) return;
  engine::Transform& node = rect->transform();
  // Tweens on other objects hold a Ref and test it in their callbacks, as the controller may be
  // gone by then. Tweens whose target is the controller itself capture plain this.
  const engine::Ref<EndScreenController> self(this);
  _endingImageTween = engine::tween::Scale(node, 1, 0.6f)
                          .SetEase(engine::Ease::OutBack)
                          .SetAutoKill(false)
                          .SetPaused()
                          .OnComplete([self] {
                            EndScreenController* controller = self.get();
                            if (!controller) return;
                            if (auto* color = controller->heartBeatColor.get()) color->Play();
                            if (auto* scale = controller->heartBeatScale.get()) scale->Play();
                          });
  // Grows for 0.6 s, waits 2 s, then shrinks for 0.4 s: about 3 s from start to hidden.
  _endingImageSequence = engine::tween::Sequence()
                             .Append(engine::tween::Scale(node, 1, 0.6f).SetEase(engine::Ease::OutBack))
                             .Append(engine::tween::Scale(node, 0, 0.4f).SetDelay(2))
                             .SetAutoKill(false)
                             .SetPaused();
}

void EndScreenController::OnEnabled() {
  _prefIndex = Larkspan::DataHelper::LevelNo();
  const std::string level = std::to_string(_prefIndex);
  SetText(levelText, "LEVEL " + level);
  // Starts from the stored gold on every enable, or from 0 when none is stored yet.
  _countTotal = object().world().engine().keyValueStore().GetInt(kGoldKey, 0);
  SetText(totalValueText, std::to_string(_countTotal));
  SetText(inLevelText, "LEVEL " + level);
  SetText(currentLevelText, level);
  // Widened before adding 1, so the largest level number doesn't overflow.
  SetText(nextLevelText, std::to_string(static_cast<std::int64_t>(_prefIndex) + 1));
}

void EndScreenController::OnFirstFrame() {
  if (Player* runner = Player::Instance()) {
    runner->OnFinishLine.Subscribe(this, &EndScreenController::OnFinishLine);
    // Remembers the player subscribed to, so that OnDisabled unsubscribes from that one and not
    // from whichever is the instance by then.
    _finishLineSource = runner;
  }
}

void EndScreenController::OnDisabled() {
  // Not subscribed again when enabled again: the subscription is a first-frame step.
  if (Player* runner = _finishLineSource.get())
    runner->OnFinishLine.Unsubscribe(this, &EndScreenController::OnFinishLine);
  _finishLineSource = nullptr;
}

void EndScreenController::OnUpdate() {
  UpdateHud();
  UpdateEndingPreview();
}

void EndScreenController::OnFinishLine() {
  if (engine::ui::RectPlacement* rect = endingImageRect.get()) rect->object().SetActive(false);
}

// HUD ---------------------------------------------------------------------------

void EndScreenController::UpdateHud() {
  const Player* runner = player.get();
  if (!runner) return;
  const float m = runner->Money();
  // Maps a balance of -kBalanceScale to 0, zero to 0.5 and +kBalanceScale to 1; anything beyond is
  // clamped. A balance of half the scale gives t = 0.75, so the green bar fills to (0.75 - 0.5) /
  // 0.5 = 0.5 and the red one is emptied. At exactly 0.5 both are empty.
  const float t = std::clamp((m + Larkspan::kBalanceScale) / (2.0f * Larkspan::kBalanceScale), 0.0f, 1.0f);
  engine::ui::Image* green = greenFill.get();
  engine::ui::Image* red = redFill.get();
  if (t > 0.5f) {
    if (green) green->fillAmount = (t - 0.5f) / 0.5f;
    if (red && red->fillAmount > 0) red->fillAmount = 0;
  } else if (t < 0.5f) {
    if (red) red->fillAmount = (0.5f - t) / 0.5f;
    if (green && green->fillAmount > 0) green->fillAmount = 0;
  } else {
    if (green && green->fillAmount > 0) green->fillAmount = 0;
    if (red && red->fillAmount > 0) red->fillAmount = 0;
  }
  if (engine::ui::Text* label = debtText.get()) {
    // Formatted again only when the balance changes; written whenever the label differs.
    if (!_balanceLabelled || !engine::SameBits(m, _labelledBalance)) {
      // The sign is written separately from the absolute value, so -250 shows as "$-250" and zero
      // as "$+0".
      _balanceLabel = std::string("$") + (m < 0 ? "-" : "+") + engine::ui::FormatN0(std::fabs(static_cast<double>(m)));
      _labelledBalance = m;
      _balanceLabelled = true;
    }
    if (label->text != _balanceLabel) label->text = _balanceLabel;
  }
}

void EndScreenController::UpdateEndingPreview() {
  const PossibleEnding* ending = possibleEnding.get();
  const Player* runner = player.get();
  if (!ending || !runner) return;
  const std::int32_t index = ending->GetIndex(runner->Money());
  if (_endingIndex == -1) {
    _endingIndex = index;  // the first frame's range is recorded, not shown
    return;
  }
  // Everything below runs only on the frame the range changes; restarting the animations every
  // frame would hold them at their start.
  if (index == _endingIndex) return;
  _endingIndex = index;
  const auto [sprite, outfit] = ending->GetTextureByIndex(index);
  if (engine::ui::Image* image = endingImage.get()) image->sprite = sprite;
  if (engine::CharacterCustomization* clothes = characterCustomization.get()) {
    for (const Outfit& element : outfit) clothes->SetElement(element.partType, element.index);
  }
  // Any range but 0 shows its preview briefly and hides it again; range 0 keeps it up and starts
  // the heartbeat when it has grown.
  if (index != 0) {
    // Leaving range 0: the heartbeat and the growing tween are put back before the sequence takes
    // over the same scale. This rewind also lets Play below run the tween from its start the next
    // time range 0 is reached.
    if (_endingImageTween.IsComplete() || _endingImageTween.IsPlaying()) {
      if (auto* scale = heartBeatScale.get()) scale->Rewind();
      if (auto* color = heartBeatColor.get()) color->Rewind();
      _endingImageTween.Rewind(true);
    }
    _endingImageSequence.Restart(true);
  } else {
    // A sequence still running would go on to shrink the node while the other tween grows it, so
    // it is stopped and rewound first. One that has ended already left the scale at 0.
    if (_endingImageSequence.IsPlaying()) _endingImageSequence.Rewind(true);
    _endingImageTween.Play();
  }
}

// Level flow --------------------------------------------------------------------

void EndScreenController::TappedToStart() {
  Show(tapToStartButton, false);
  Show(inLevelUIParent, true);
  // Raised before Game::Start, so listeners must not rely on what that call sets up.
  LevelStarted.Raise();
  Larkspan::Game::Start();
}

void EndScreenController::LevelCompleted(bool win) {
  // The first result stands: a later call is ignored even if it names the other outcome.
  if (_levelEnd) return;
  _levelEnd = true;
  Show(inLevelUIParent, false);
  // Started before the title and stars are set. That works because the routine waits 2 s first;
  // without the wait it could show an old title and count no stars.
  StartRoutine(ShowEndButton(win));
  if (win) {
    SetText(endText, winText);
    Larkspan::Game::End(Larkspan::GameResult::Win);
    SetStarNumber(3);
  } else {
    SetText(endText, loseText);
    Larkspan::Game::End(Larkspan::GameResult::Lose);
  }
}

// The panel comes 2 s after the level ends, and the win or lose button 1 s after the panel.
engine::Task<> EndScreenController::ShowEndButton(bool win) {
  co_await engine::WaitSeconds{2};
  if (win) ShowConfetties();
  Show(endPanel, true);
  // Saved first because the tween writes its running value into _countTotal itself, from 0 back up
  // to this total over 0.5 s. The button waits 1 s, so it appears after the member holds the full
  // total again.
  const std::int32_t total = _countTotal;
  engine::tween::FromTo(
      *this, [this](int value) { _countTotal = value; }, 0, total, 0.5f)
      .OnUpdate([this] {
        SetText(countText, std::string("$").append(std::to_string(_countTotal)));
        DefaultNamespace::GameMoments::Raise(DefaultNamespace::GameMoment::CountUp);
      });
  int lit = 0;
  for (const auto& star : stars) lit += OwnActive(star.get()) ? 1 : 0;
  // The stars pop as the panel shows them: each is heard then, not when it was lit.
  for (int k = 0; k < lit; ++k) DefaultNamespace::GameMoments::Raise(DefaultNamespace::GameMoment::StarPop);
  object().world().engine().trace().Emit("endscreen",
                                         {{"title", endText ? endText->text : std::string()}, {"stars", lit}});
  co_await engine::WaitSeconds{1};
  Show(win ? winButton : loseButton, true);
}

void EndScreenController::SetStarNumber(std::int32_t i) {
  // Zero and negative numbers are caught before the cast, since -1 as a size_t would light every
  // star. A number past the list lights all there are. Stars are only switched on: asking for 1
  // after 3 leaves three lit.
  const std::size_t count = i <= 0 ? 0 : std::min(static_cast<std::size_t>(i), stars.size());
  for (std::size_t k = 0; k < count; ++k) Show(stars[k], true);
}

void EndScreenController::ShowConfetties() { Show(confettiesParent, true); }

void EndScreenController::NextButtonTapped() { LoadCurrentLevel(); }

void EndScreenController::TryAgainButtonTapped() { LoadCurrentLevel(); }

void EndScreenController::LoadCurrentLevel() {
  Larkspan::SceneHandler::LoadLevel(1.0f);
  // Tweens still running are killed, not completed: the reward counters' kill steps
  // credit and store what is still in flight.
  engine::tween::KillAll();
}

// Hides all ribbons, shows the one at _ribbonNumber and moves the number on. With three ribbons
// and the number at 2, the last is shown and the next call starts again at 0. The wrap keeps the
// index valid for the following call.
void EndScreenController::ChangeRibbon() {
  if (ribbons.empty()) return;
  for (const auto& ribbon : ribbons) Show(ribbon, false);
  Show(ribbons[static_cast<std::size_t>(_ribbonNumber)], true);
  if (++_ribbonNumber >= static_cast<std::int32_t>(ribbons.size())) _ribbonNumber = 0;
}

// The same cycle with its own number, so the two lists may differ in length.
void EndScreenController::ChangeBackground() {
  if (backgrounds.empty()) return;
  for (const auto& background : backgrounds) Show(background, false);
  Show(backgrounds[static_cast<std::size_t>(_backgroundNumber)], true);
  if (++_backgroundNumber >= static_cast<std::int32_t>(backgrounds.size())) _backgroundNumber = 0;
}

// Money feedback ------------------------------------------------------------------

void EndScreenController::MoneyCollected(std::int32_t number, engine::Vec3 position) {
  // The level's count grows at once; the shown total follows only when the flying icon arrives.
  _countLevel = AddClamped(_countLevel, number);
  const engine::ui::Image* icon = moneyIcon.get();
  if (!icon) {
    // Only a level built in code gets here (content requires the icon): the money
    // still counts up.
    CountUpPickup(number);
    return;
  }
  // Without a camera the world position is used unprojected. Depth is dropped either way, so the
  // icon starts at z = 0.
  const engine::Vec3 screen = _mainCam ? _mainCam->WorldToScreenPoint(position) : position;
  const engine::Vec3 start(screen.x, screen.y, 0);
  engine::World& world = object().world();
  engine::Object& copy = world.Instantiate(icon->object(), start, engine::kIdentityRotation);
  copy.transform().SetParent(transform().parent(), false);
  if (auto* rect = copy.GetComponent<engine::ui::RectPlacement>()) {
    rect->SetOffsetMax({0, 0});
    rect->SetOffsetMin({0, 0});
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
  }
  // Stretching the rectangle moved it to the parent's middle: the icon flies from
  // where the money was.
  copy.transform().SetPosition(start);
  copy.transform().SetLocalScale({0.2f, 0.1f, 0.1f});
  engine::tween::Scale(copy.transform(), 0, 0.6f);
  // Without a fill bar the icon flies to where it already is; the tween still runs, and its
  // completion still counts the money.
  const engine::Vec3 target = fillBar ? fillBar->transform().position() : copy.transform().position();
  const engine::Ref<EndScreenController> self(this);
  engine::tween::Move(copy.transform(), target, 0.5f).OnComplete([self, number] {
    if (EndScreenController* controller = self.get()) controller->CountUpPickup(number);
  });
  // Must stay later than the 0.5 s flight and the 0.6 s shrink: the completion step of the flight
  // is what credits the pickup, and it belongs to this copy.
  world.Destroy(copy, 1);
}

void EndScreenController::CountUpPickup(std::int32_t number) {
  // An earlier count-up still running ends now; its kill step adds its number.
  if (_twCountMoney.IsActive()) _twCountMoney.Kill();
  // Read only after the kill above. With a total of 100 and pickups of 5 and 10 in quick
  // succession, the second call first settles the total at 105, then counts from 105 to 115.
  const std::int32_t from = _countTotal;
  const std::int32_t to = AddClamped(_countTotal, number);
  // The tween moves only the text. _countTotal itself changes in the kill step, which adds to the
  // value it finds then, so a change made in the meantime is kept.
  _twCountMoney = engine::tween::FromTo(
                      *this, [this](int value) { SetText(totalValueText, std::to_string(value)); }, from, to, 0.25f)
                      .OnKill([this, number] {
                        _countTotal = AddClamped(_countTotal, number);
                        SetText(totalValueText, std::to_string(_countTotal));
                      });
}

// Shows the level's own count and leaves the total alone.
void EndScreenController::GoldCollectedThisLevel(std::int32_t number) {
  _countLevel = AddClamped(_countLevel, number);
  SetText(countText, std::to_string(_countLevel));
}

// Rewards -------------------------------------------------------------------------

void EndScreenController::CollectButtonTapped() {
  // Shared with DoubleCollectButtonTapped: whichever button is tapped first gives the reward, and
  // later taps on either do nothing.
  if (_goldCollected) return;
  _goldCollected = true;
  SpawnCollectables(static_cast<float>(_countLevel), true);
}

void EndScreenController::DoubleCollectButtonTapped() {
  if (_goldCollected) return;
  _goldCollected = true;
  // Doubled before the icons spawn, because they read _countLevel on arrival and not the number of
  // icons.
  _countLevel = AddClamped(_countLevel, _countLevel);
  SpawnCollectables(static_cast<float>(_countLevel), false);
}

// Sends out a ring of icons from the pointer. Their number is only for show: one per unit of
// money, up to 10 for a single and 20 for a double reward. A single reward of 35 gives 10 icons 36
// degrees apart, and 7 gives 7. The amount credited is _countLevel in every case.
void EndScreenController::SpawnCollectables(float spawnCount, bool single) {
  // The mode isn't stored anywhere; it is read from whether the gem icon's own flag is on.
  const bool gemMode = gemIcon && OwnActive(&gemIcon->object());
  if (single && _countLevel > 10) spawnCount = 10;
  if (!single && _countLevel > 20) spawnCount = 20;
  // Nothing earned means no icons and no store write, and it keeps the division below away from
  // zero.
  if (spawnCount <= 0) return;
  const engine::ui::Image* icon = gemMode ? gemIcon.get() : goldIcon.get();
  if (!icon) {
    // A level built in code without the icon (content requires it): the reward is
    // credited as the icons' arrival would.
    GoldCollectedTotal(_countLevel);
    return;
  }
  const float stepAngle = 360.0f / spawnCount;
  engine::Engine& engine = object().world().engine();
  const engine::Ref<EndScreenController> self(this);
  for (int i = 0; static_cast<float>(i) < spawnCount; ++i) {
    const engine::Vec2 pointer = engine.input().position();
    const engine::Vec3 p(pointer.x, pointer.y, 0);
    // Counterclockwise about the screen's forward axis, starting straight up.
    const engine::Quat r = engine::AngleAxis(static_cast<float>(i) * stepAngle, engine::Vec3(0, 0, 1));
    // With four icons the step is 90 degrees: the first points to (0, 1, 0) and the second to (-1,
    // 0, 0).
    const engine::Vec3 d = r * engine::Vec3(0, 1, 0);
    engine::Object& copy = engine.world().Instantiate(icon->object(), p, r);
    copy.transform().SetParent(&transform(), true);
    engine::tween::Scale(copy.transform(), 1, 0);
    // One random value shifts all three axes, so the scatter runs along a diagonal around the
    // point 100 units out.
    const float k = static_cast<float>(engine.random().Range(-25, 25));
    engine::tween::Move(copy.transform(), p + 100.0f * d + engine::Vec3(k, k, k), 0.25f);
    const engine::Ref<engine::ui::Image> reward(copy.GetComponent<engine::ui::Image>());
    // The shake lasts 0.5 s and the outward move 0.25 s, so the flight to the counter starts only
    // after the move has ended and the two don't pull at the same position.
    engine::tween::ShakeRotation(copy.transform(), 0.5f, 50, 10, 90, true).OnComplete([self, reward] {
      EndScreenController* controller = self.get();
      engine::ui::Image* image = reward.get();
      if (controller && image) controller->CollectCollectables(*image);
    });
  }
}

void EndScreenController::CollectCollectables(engine::ui::Image& collectable) {
  // The gem counter is the target only while its own flag is on; otherwise the icons go to the
  // gold one.
  engine::Object* target = OwnActive(gemStat.get()) ? gemStat.get() : goldStat.get();
  if (!target) {
    // No counter to fly to (a level built in code): the icon arrives at once.
    object().world().Destroy(collectable.object());
    GoldCollectedTotal(_countLevel);
    return;
  }
  const engine::Ref<EndScreenController> self(this);
  const engine::Ref<engine::ui::Image> icon(&collectable);
  engine::tween::Move(collectable.transform(), target->transform().position(), 0.5f)
      .SetEase(engine::Ease::InCubic)
      .OnComplete([self, icon] {
        if (engine::ui::Image* image = icon.get()) image->object().world().Destroy(image->object());
        DefaultNamespace::GameMoments::Raise(DefaultNamespace::GameMoment::RewardIcon);
        if (EndScreenController* controller = self.get()) controller->GoldCollectedTotal(controller->_countLevel);
      })
      .OnKill([self] {
        if (EndScreenController* controller = self.get()) controller->GoldCollectedTotal(controller->_countLevel);
      });
}

void EndScreenController::GoldCollectedTotal(std::int32_t number) {
  // Each icon of a burst calls this with the full reward, which relies on the calls reading the
  // same starting total. With 100 stored and 30 earned, ten icons each count from 100 to 130, and
  // each kill step sets 100 + 30. Adding to the current _countTotal there would pay the reward
  // once per icon.
  const std::int32_t old = _countTotal;
  const std::int32_t to = AddClamped(_countTotal, number);
  engine::tween::To(
      *this, [this] { return _countTotal; }, [this](int value) { _countTotal = value; }, to, 0.5f)
      .OnUpdate([this] {
        SetText(totalValueText, std::to_string(_countTotal));
        DefaultNamespace::GameMoments::Raise(DefaultNamespace::GameMoment::CountUp);
      })
      .OnComplete([this] { StoreGold(_countTotal); })
      .OnKill([this, old, number] {
        // Cut short or not, the count ends at the total it started from plus its number.
        _countTotal = AddClamped(old, number);
        StoreGold(_countTotal);
      });
}

void EndScreenController::StoreGold(std::int32_t total) {
  engine::KeyValueStore& store = object().world().engine().keyValueStore();
  // Every icon of a burst ends with the same total: write it once.
  if (!store.HasKey(kGoldKey) || store.GetInt(kGoldKey) != total) {
    store.SetInt(kGoldKey, total);
    object().world().engine().trace().Emit("gold", {{"total", total}});
  }
  // Raised on every call, also when nothing had to be written, so listeners can hear the same
  // total several times for one burst.
  GoldStored.Raise(total);
}

// Takes over a total without storing it. _countTotal jumps at once and only the text counts up;
// the kill step prints the member rather than the argument, so the label ends on the newest value.
void EndScreenController::ShowGoldTotal(std::int32_t total) {
  const std::int32_t from = _countTotal;
  _countTotal = total;
  engine::tween::FromTo(
      *this, [this](int value) { SetText(totalValueText, std::to_string(value)); }, from, total, 0.5f)
      .OnKill([this] { SetText(totalValueText, std::to_string(_countTotal)); });
}

// Shows before it hides, so an object listed as both gold and gem ends hidden.
void EndScreenController::ChangeToGold() {
  for (const auto& object : goldObjects) Show(object, true);
  for (const auto& object : gemObjects) Show(object, false);
}

// Hides the gold objects first, so here an object in both lists ends shown.
void EndScreenController::ChangeToGem() {
  for (const auto& object : goldObjects) Show(object, false);
  for (const auto& object : gemObjects) Show(object, true);
}
