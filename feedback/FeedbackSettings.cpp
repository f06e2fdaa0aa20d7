/*
 * Reads and writes on/off settings as integers in the engine's key-value store and announces each
 * write through an event held in a run-state slot.
 */
#include "feedback/FeedbackSettings.h"

#include "engine/Engine.h"
#include "engine/device/KeyValueStore.h"

namespace DefaultNamespace {

namespace {
struct SettingsState {
  engine::Event<FeedbackSetting> changed;
};
const engine::RunStateSlot<SettingsState> kSettingsState;
}  // namespace

std::string_view FeedbackSettings::KeyOf(FeedbackSetting setting) {
  switch (setting) {
    case FeedbackSetting::Sound: return kSoundKey;
    case FeedbackSetting::Music: return kMusicKey;
    case FeedbackSetting::Haptics: return kHapticsKey;
  }
  return kSoundKey;
}

bool FeedbackSettings::IsOn(FeedbackSetting setting) {
  // A key never written reads as 1, so settings start on.
  return engine::Engine::Current().keyValueStore().GetInt(KeyOf(setting), 1) != 0;
}

void FeedbackSettings::Set(FeedbackSetting setting, bool on) {
  engine::Engine::Current().keyValueStore().SetInt(KeyOf(setting), on ? 1 : 0);
  // Raised after the write, so a listener that calls IsOn reads the new value.
  Changed().Raise(setting);
}

engine::Event<FeedbackSetting>& FeedbackSettings::Changed() { return kSettingsState.Get().changed; }

}  // namespace DefaultNamespace
