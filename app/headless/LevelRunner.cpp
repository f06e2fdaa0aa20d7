/*
 * Drives a loaded level through taps, steering and the end screen by stepping the session frame by
 * frame. A small watch object, fed by the trace and by level state changes, holds the state, the
 * ending and the start time that the other methods read. Both ways of playing share the tap to
 * start and the steering loop, and the tap must come first because level time counts from the
 * start it records. Waits are counted in frames of game time, so a slow machine does not run into
 * the limits sooner.
 */
#include "app/headless/LevelRunner.h"

#include <cmath>

#include "core/Game.h"
#include "engine/base/Trace.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectPlacement.h"
#include "hud/EndScreenController.h"
#include "runner/Player.h"

namespace ledgerdash {

namespace {

// Game time limits, generous for any level: a run that takes longer never ends.
constexpr double kMaxRunSeconds = 600;
constexpr double kMaxLoadSeconds = 60;
constexpr double kBeforeTapSeconds = 0.5;
// The end screen shows its buttons 3 s after the result; rewards fly for about 1 s.
constexpr double kEndScreenSeconds = 3.2;
constexpr double kAfterCollectSeconds = 2.0;

// Rounds up, so a wait is not cut short by a part frame: 0.25 s at a step of 0.1 gives 3 frames.
int Frames(double seconds, float step) { return static_cast<int>(std::ceil(seconds / step)); }

// The shown button bound to `method`, null when there is none.
engine::ui::Button* ButtonBoundTo(const engine::World& world, std::string_view method) {
  for (engine::ui::Button* button : world.FindAll<engine::ui::Button>()) {
    // A button that is not interactable is passed over, so the caller gets null instead of tapping
    // a control that would not respond.
    if (button->method == method && button->interactable) return button;
  }
  return nullptr;
}

}  // namespace

// What the trace and the level record say while a level plays.
struct LevelRunner::Watch {
  Larkspan::LevelState state = Larkspan::LevelState::None;
  std::string ending;
  int traceSink = -1;
  engine::Time* time = nullptr;  // the session's clock

  double startTime = 0;  // game time of the frame in which the level started

  void OnStateChanged(Larkspan::LevelState newState, Larkspan::LevelData& /*level*/) {
    state = newState;
    // Taken inside the state change, so level time starts at the frame that really started the
    // level and not at the finger's press.
    if (newState == Larkspan::LevelState::Started) startTime = time->time();
  }
};

LevelRunner::LevelRunner(GameSession& session) : session_(session), watch_(std::make_unique<Watch>()) {
  // The sink and the subscription keep this raw pointer. The Watch lives on the heap, so its
  // address stays fixed until the destructor has removed both.
  Watch* watch = watch_.get();
  watch->time = &session_.engine().time();
  watch_->traceSink = session_.engine().trace().AddSink([watch](const engine::Json& record) {
    // A later ending record replaces an earlier one, so the last one traced is reported.
    if (record.value("kind", "") == "ending") watch->ending = record.value("ending", "");
  });
  Larkspan::Game::LevelData().StateChanged.Subscribe(watch, &Watch::OnStateChanged);
}

LevelRunner::~LevelRunner() {
  // Both hooks go before watch_ is freed, which happens after this body. The session is held by
  // reference and must still exist here.
  session_.engine().trace().RemoveSink(watch_->traceSink);
  Larkspan::Game::LevelData().StateChanged.Unsubscribe(watch_.get(), &Watch::OnStateChanged);
}

// True means that the button was found and the finger went down and up, not that the button did
// its work. Callers that depend on the effect check it themselves, as TapToStart does with the
// level state.
bool LevelRunner::Tap(std::string_view method, std::string& error) {
  engine::ui::Button* button = ButtonBoundTo(session_.engine().world(), method);
  const engine::ui::RectPlacement* rect = button ? button->object().GetComponent<engine::ui::RectPlacement>() : nullptr;
  if (!rect) {
    error = "the scene shows no button bound to " + std::string(method);
    return false;
  }
  // A finger goes down on the button's middle and lifts a frame later.
  engine::PointerInput& input = session_.engine().input();
  const engine::Vec2 at = rect->ScreenBounds().center();
  input.Press(kTapFinger, at);
  // The press needs a frame of its own; releasing before this step would put both into the same
  // frame.
  session_.Step();
  input.Release(kTapFinger, at);
  session_.Step();
  return true;
}

std::optional<LevelOutcome> LevelRunner::PlayLevel(std::int32_t playIndex, Steering& steering, CollectChoice collect,
                                                   std::string& error, AfterLevel after) {
  engine::Engine& engine = session_.engine();
  const float step = session_.step();
  Larkspan::LevelData& level = Larkspan::Game::LevelData();

  LevelOutcome outcome;
  // The number and key are read before play, since leaving the level at the end loads a level
  // again.
  outcome.levelNo = level.LevelNo();
  if (level.SceneData() && level.SceneData()->runtimeKey) outcome.sceneKey = *level.SceneData()->runtimeKey;

  // Without this, a level that traces no ending would report the one before it.
  watch_->ending.clear();
  if (!TapToStart(error)) return std::nullopt;
  const double startTime = watch_->startTime;
  SteerWhile(
      playIndex, steering, [this](double) { return watch_->state != Larkspan::LevelState::Ended; },
      Frames(kMaxRunSeconds, step));
  // The loop also stops at its frame limit, 36000 frames at 60 steps a second, so the state tells
  // which of the two happened.
  if (watch_->state != Larkspan::LevelState::Ended) {
    error = "the level did not end within " + std::to_string(static_cast<int>(kMaxRunSeconds)) + " s of game time";
    return std::nullopt;
  }
  // The player lifts the steering finger once the level is over.
  if (const engine::Pointer* finger = engine.input().Find(0); finger && !finger->releasedThisFrame) {
    // Lifts finger 0 where it last was. A finger already released in this frame is left alone, so
    // it is not released twice.
    engine.input().Release(0, finger->position);
  }
  outcome.playTime = engine.time().time() - startTime;
  outcome.result = Larkspan::ToString(level.Result());
  outcome.ending = watch_->ending;
  // Without a runner the balance stays 0.
  if (Player* runner = Player::Instance()) outcome.balance = runner->Money();
  // No frame is stepped after the result here, so the level stays as it ended and the caller
  // decides what follows.
  if (after == AfterLevel::Stop) return outcome;

  // A condition that never holds makes RunUntil a plain wait of that many frames.
  session_.RunUntil([] { return false; }, Frames(kEndScreenSeconds, step));
  // The end screen offers collect after a win; a level that offers none is left as it is.
  const char* collectMethod = collect == CollectChoice::Double ? "DoubleCollectButtonTapped" : "CollectButtonTapped";
  if (collect != CollectChoice::None && ButtonBoundTo(session_.engine().world(), collectMethod)) {
    if (!Tap(collectMethod, error)) return std::nullopt;
    session_.RunUntil([] { return false; }, Frames(kAfterCollectSeconds, step));
  }
  // Any result other than a win takes the try again button.
  if (!Tap(level.Result() == Larkspan::GameResult::Win ? "NextButtonTapped" : "TryAgainButtonTapped", error)) {
    return std::nullopt;
  }
  // Returning only after the load lets the caller play the next level straight away.
  if (!session_.RunUntilLevelLoaded(Frames(kMaxLoadSeconds, step))) {
    error = "the next level was not loaded within " + std::to_string(static_cast<int>(kMaxLoadSeconds)) + " s";
    return std::nullopt;
  }
  return outcome;
}

bool LevelRunner::TapToStart(std::string& error) {
  session_.RunUntil([] { return false; }, Frames(kBeforeTapSeconds, session_.step()));
  if (!EndScreenController::Instance()) {
    error = "the level scene has no end screen controller";
    return false;
  }
  if (!Tap("TappedToStart", error)) return false;
  // Tap cannot tell whether the level reacted, so the state is checked. Reaching Started also
  // means that startTime is set for the steering loop.
  if (watch_->state != Larkspan::LevelState::Started) {
    error = "the tap to start did not start the level";
    return false;
  }
  return true;
}

void LevelRunner::SteerWhile(std::int32_t playIndex, Steering& steering, const std::function<bool(double)>& keepGoing,
                             int maxFrames) {
  engine::Engine& engine = session_.engine();
  const float step = session_.step();
  const double startTime = watch_->startTime;
  steering.BeginLevel(playIndex);
  InputScriptSection* recorded = nullptr;
  // The pointer into sections stays valid because no section is added while the loop runs. A level
  // without any report still gets its own empty section.
  if (recording_) recorded = &recording_->sections.emplace_back(InputScriptSection{playIndex, {}});

  std::vector<engine::TimedPointerReport> due;
  for (int frame = 0; frame < maxFrames; ++frame) {
    // The time the coming frame will reach, not the present one: with a start at 10.0 s, a step of
    // 0.02 and a clock at 10.04, this is 0.06.
    const double levelTime = engine.time().time() + step - startTime;
    if (!keepGoing(levelTime)) break;
    // Steer appends, so reports left from the last frame would be fed again.
    due.clear();
    steering.Steer(levelTime, due);
    for (const engine::TimedPointerReport& r : due) {
      // Input goes in before the step, so the frame that reaches levelTime already sees it.
      engine::Feed(r, engine.input(), engine.screen());
      if (recorded) recorded->reports.push_back(r);
    }
    session_.Step();
  }
}

// With a wanted time of 1.0 and a step of 0.1, the frame reaching 1.0 runs and the one reaching
// 1.1 does not, being past 1.05. The level's end does not stop the loop. For -1.5 it waits 15
// frames and never taps.
bool LevelRunner::PlayUntil(std::int32_t playIndex, Steering& steering, double levelTime, std::string& error) {
  const float step = session_.step();
  if (levelTime < 0) {
    session_.RunUntil([] { return false; }, Frames(-levelTime, step));
    return true;
  }
  if (!TapToStart(error)) return false;
  // A frame is due while the time it reaches is not past the wanted one (half a step
  // of leeway against rounding).
  SteerWhile(
      playIndex, steering, [levelTime, step](double next) { return next <= levelTime + 0.5 * step; },
      Frames(levelTime, step) + 2);
  return true;
}

void ScriptSteering::Steer(double levelTime, std::vector<engine::TimedPointerReport>& out) {
  if (!reports_) return;
  // next_ moves on past each report, so it is handed out once per level. At a step of 0.1, a
  // report at 1.25 goes out for the frame reaching 1.3. The scan stops at the first report not yet
  // due, so it relies on times that do not decrease.
  for (; next_ < reports_->size() && (*reports_)[next_].time <= levelTime; ++next_) out.push_back((*reports_)[next_]);
}

}  // namespace ledgerdash
