/*
 * Answers play requests by name against the current engine's sound bank and splits each in two:
 * the bookkeeping (warning, trace, count, remembered loop) happens with whatever device is
 * installed, while samples are rendered and started only when the device plays. All functions
 * share one state fetched from a run-state slot. The remembered loop lets a device installed late
 * take up music asked for earlier.
 */
#include "engine/audio/Audio.h"

#include <set>
#include <string>

#include "engine/run/RunState.h"
#include "engine/base/Trace.h"
#include "engine/base/Log.h"

namespace engine::audio {

namespace {

struct AudioState {
  std::shared_ptr<const SoundBank> bank;
  Mixer mixer;
  std::unique_ptr<AudioDevice> device = std::make_unique<SilentDevice>();
  std::set<std::string, std::less<>> warned;
  std::uint64_t played = 0;
  std::string music;  // the loop playing or fading in; empty when none
  float musicVolume = 1;
  ~AudioState() {
    // The device may still hold the mixer; it goes first.
    device.reset();
  }
};
const RunStateSlot<AudioState> kAudioState;

AudioState& State() { return kAudioState.Get(); }

// The name alone is the key: one missing both as a sound and as a loop warns once, until
// SetSoundBank clears the set.
void WarnOnce(AudioState& state, std::string_view what, std::string_view name) {
  if (state.warned.contains(name)) return;
  state.warned.emplace(name);
  LogWarning("No " + std::string(what) + " named \"" + std::string(name) + "\" in the sound bank");
}

}  // namespace

void SetSoundBank(std::shared_ptr<const SoundBank> bank) {
  AudioState& state = State();
  // The mixer was handed buffers owned by the old bank, so it is reset before that bank can be
  // released.
  state.mixer.Reset();
  state.bank = std::move(bank);
  state.music.clear();
  state.warned.clear();
  // Rendered now for a device that plays, so that no sound is rendered mid-game.
  if (state.bank && state.device->Plays()) state.bank->Build();
}

const SoundBank* CurrentSoundBank() { return State().bank.get(); }

bool Play(std::string_view name, float volume, float pitch) {
  AudioState& state = State();
  // FindParams only looks the name up, so a silent run renders nothing; FindSound below searches
  // the same list, so it cannot return null.
  if (!state.bank || !state.bank->FindParams(name)) {
    WarnOnce(state, "sound", name);
    return false;
  }
  Trace& trace = CurrentContext().trace();
  if (trace.HasSinks()) trace.Emit("sound", {{"name", name}, {"volume", volume}, {"pitch", pitch}});
  ++state.played;
  if (state.device->Plays()) state.mixer.Play(*state.bank->FindSound(name), volume, pitch);
  return true;
}

bool PlayMusic(std::string_view name, float volume, float fadeSeconds) {
  AudioState& state = State();
  if (!state.bank || !state.bank->FindMusicParams(name)) {
    WarnOnce(state, "music", name);
    return false;
  }
  Trace& trace = CurrentContext().trace();
  // Asking again for the current loop adds no trace record but still takes the new volume.
  if (state.music != name && trace.HasSinks()) trace.Emit("music", {{"op", "play"}, {"name", name}});
  state.music = name;
  state.musicVolume = volume;
  if (state.device->Plays()) state.mixer.PlayMusic(*state.bank->FindMusic(name), volume, fadeSeconds);
  return true;
}

void StopMusic(float fadeSeconds) {
  AudioState& state = State();
  if (state.music.empty()) return;
  Trace& trace = CurrentContext().trace();
  if (trace.HasSinks()) trace.Emit("music", {{"op", "stop"}, {"name", state.music}});
  state.music.clear();
  state.mixer.StopMusic(fadeSeconds);
}

std::uint64_t PlayedCount() { return State().played; }

Mixer& CurrentMixer() { return State().mixer; }

AudioDevice& Device() { return *State().device; }

void SetAudioDevice(std::unique_ptr<AudioDevice> device) {
  AudioState& state = State();
  state.device = device ? std::move(device) : std::make_unique<SilentDevice>();
  if (!state.bank || !state.device->Plays()) return;
  state.bank->Build();
  // The remembered name was found in this same bank, since SetSoundBank clears it on a change; the
  // loop starts without a fade.
  if (!state.music.empty()) state.mixer.PlayMusic(*state.bank->FindMusic(state.music), state.musicVolume, 0);
}

void Pump() {
  AudioState& state = State();
  state.device->Pump(state.mixer);
}

}  // namespace engine::audio
