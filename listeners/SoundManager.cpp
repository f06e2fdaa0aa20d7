/*
 * Turns game events into sounds. Handlers translate level states, button presses and the scene's
 * own events into a GameMoment for OnMoment, which plays the matching entries of the loaded cue
 * table. Cues, bank and play history sit in one shared state that Use replaces together; until it
 * has supplied cues, moments and music requests are dropped silently. Music goes separately
 * through StartMusic, called again wherever a condition for it may have changed.
 */
#include "listeners/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "core/Game.h"
#include "engine/Engine.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/content/AssetStreaming.h"
#include "engine/ui/Button.h"
#include "hud/EndScreenController.h"
#include "runner/Player.h"
#include "scenes/SceneHandler.h"
#include "feedback/FeedbackSettings.h"
#include "feedback/GameMoments.h"

namespace DefaultNamespace {

namespace {

// Play history of one cue. Without `played`, the initial `last` of 0 would make a first moment
// near time 0 look like a repeat.
struct CueRun {
  double last = 0;
  bool played = false;
  std::int32_t streak = 0;
};

struct ManagerState {
  std::shared_ptr<const SoundCues> cues;
  std::shared_ptr<engine::audio::SoundBank> bank;
  std::vector<CueRun> runs;  // one per cue
};
const engine::RunStateSlot<ManagerState> kManagerState;

ManagerState& State() { return kManagerState.Get(); }

void OnMoment(GameMoment moment) {
  ManagerState& state = State();
  if (!state.cues || !FeedbackSettings::IsOn(FeedbackSetting::Sound)) return;
  const double now = engine::Engine::Current().time().unscaledTime();
  // The loop goes on after a match: several cues may name the same moment, each with its own run.
  for (std::size_t i = 0; i < state.cues->cues.size(); ++i) {
    const SoundCue& cue = state.cues->cues[i];
    if (cue.moment != moment) continue;
    CueRun& run = state.runs[i];
    const double since = now - run.last;
    // A suppressed moment leaves `last` alone, so the interval counts from the last play: with
    // minInterval 0.1 and a moment every 0.04 s, plays fall at 0, 0.12 and 0.24.
    if (run.played && cue.minInterval > 0 && since < cue.minInterval) continue;
    if (cue.pitchStep > 0) {
      // The window runs from the previous play, not the first: with streakWindow 0.5 and streakMax
      // 2, plays at 0, 0.4, 0.8, 1.2 and 2.0 get streaks 0, 1, 2, 2 and 0.
      run.streak = run.played && since <= cue.streakWindow ? std::min(run.streak + 1, cue.streakMax) : 0;
    }
    run.last = now;
    run.played = true;
    // pitchStep is a share of an octave per step: 1/12 climbs in semitones.
    const float pitch = cue.pitch * std::exp2(cue.pitchStep * static_cast<float>(run.streak));
    engine::audio::Play(cue.sound, cue.volume, pitch);
  }
}

void OnStateChanged(Larkspan::LevelState state, Larkspan::LevelData& level) {
  if (state == Larkspan::LevelState::Loaded) SoundManager::StartMusic();
  if (state == Larkspan::LevelState::Started) OnMoment(GameMoment::LevelStart);
  if (state == Larkspan::LevelState::Ended && level.Result() == Larkspan::GameResult::Lose) {
    OnMoment(GameMoment::LevelLost);
  }
}

void OnLevelLoaded(Larkspan::SceneDataPtr /*scene*/) {
  // The scene's own events; they go with the scene's behaviours.
  if (Player* runner = Player::Instance()) {
    runner->OnFinishLine.Subscribe(&State(), [] { OnMoment(GameMoment::FinishLine); });
  }
  if (EndScreenController* controller = EndScreenController::Instance()) {
    controller->LevelStarted.Subscribe(&State(), [] { OnMoment(GameMoment::TapToStart); });
  }
}

// A press is heard as the button's clickCue; the tap to start's is empty in content,
// since the level's start it makes is heard (TapToStart): one tap, one sound.
void OnButton(engine::ui::Button& button) {
  if (button.clickCue.empty()) return;
  GameMoment moment{};
  if (!ParseGameMoment(button.clickCue, moment)) {
    engine::LogWarning("Button on \"" + button.object().name() + "\" has an unknown clickCue \"" + button.clickCue +
                       "\"");
    return;
  }
  OnMoment(moment);
}

// Sound needs no action here, since OnMoment reads it at each moment; a running music loop has to
// be stopped or started.
void OnSettingChanged(FeedbackSetting setting) {
  if (setting == FeedbackSetting::Music) {
    if (FeedbackSettings::IsOn(FeedbackSetting::Music)) {
      SoundManager::StartMusic();
    } else {
      engine::audio::StopMusic(0.3f);
    }
  }
}

engine::Task<> LoadRoutine() {
  engine::AssetStreaming& streaming = engine::AssetStreaming::Current();
  co_await engine::WaitUntil{[&streaming] { return streaming.initialized(); }};
  std::error_code ec;
  // Without a table the state stays empty. The error_code form keeps a failed lookup from throwing
  // and counts it as absent.
  if (!std::filesystem::exists(streaming.folder().PathOf(SoundCues::AssetKey), ec)) co_return;
  auto cuesHandle = streaming.LoadAsset<SoundCues>(SoundCues::AssetKey);
  std::shared_ptr<SoundCues> cues = co_await cuesHandle;
  streaming.Release(cuesHandle);
  auto bankHandle = streaming.LoadAsset<engine::audio::SoundBank>(cues->bank);
  std::shared_ptr<engine::audio::SoundBank> bank = co_await bankHandle;
  streaming.Release(bankHandle);
  SoundManager::Use(std::move(cues), std::move(bank));
  // A level may have reached Loaded before the table arrived, when StartMusic could do nothing;
  // this call catches up.
  SoundManager::StartMusic();
}

}  // namespace

void SoundManager::Use(std::shared_ptr<const SoundCues> cues, std::shared_ptr<engine::audio::SoundBank> bank) {
  ManagerState& state = State();
  state.cues = std::move(cues);
  state.bank = bank;
  // OnMoment indexes runs by cue position, so they are resized and cleared with each new table.
  state.runs.assign(state.cues ? state.cues->cues.size() : 0, CueRun{});
  engine::audio::SetSoundBank(std::move(bank));
}

bool SoundManager::Ready() { return State().cues && State().bank; }

void SoundManager::StartMusic() {
  const ManagerState& state = State();
  if (!state.cues || state.cues->music.empty() || !FeedbackSettings::IsOn(FeedbackSetting::Music)) return;
  engine::audio::PlayMusic(state.cues->music, state.cues->musicVolume, state.cues->musicFade);
}

void SoundManager::Init() {
  GameMoments::Happened().Subscribe(&OnMoment);
  Larkspan::Game::LevelData().StateChanged.Subscribe(&OnStateChanged);
  Larkspan::SceneHandler::LevelLoadedAndActivated().Subscribe(&OnLevelLoaded);
  engine::ui::ButtonPressed().Subscribe(&OnButton);
  FeedbackSettings::Changed().Subscribe(&OnSettingChanged);
  engine::Engine::Current().Spawn(LoadRoutine());
}

}  // namespace DefaultNamespace
