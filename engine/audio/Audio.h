#pragma once
// The audio layer: the current engine's sound bank, mixer and output device.
//
// Game code plays sounds by name; every request goes into the trace, whatever the
// device, as a record of kind "sound" ({"name", "volume", "pitch"}) or "music"
// ({"op": "play" | "stop", "name"}). The default device is silent: it pulls nothing,
// so headless runs and tests only trace (and no sound is rendered). A front-end installs a device that plays
// (OpenAL on the desktop and in the browser) and calls Pump() once a frame: the
// device pulls the mixer's samples then, on the main thread, so the audio path needs
// no lock and allocates nothing.
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/audio/internal/Mixer.h"
#include "engine/audio/SoundBank.h"

namespace engine::audio {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // A short name for the log: "silent", "openal".
  [[nodiscard]] virtual std::string_view Name() const = 0;
  // Pulls from the mixer what the device needs to keep playing.
  virtual void Pump(Mixer& mixer) = 0;
  // Stops the output while the game is hidden or paused; false lets it go on.
  virtual void SetSuspended(bool suspended) = 0;
  // False for a device that never pulls samples: the bank then renders nothing and
  // the mixer is left alone.
  [[nodiscard]] virtual bool Plays() const { return true; }
};

class SilentDevice : public AudioDevice {
 public:
  [[nodiscard]] std::string_view Name() const override { return "silent"; }
  void Pump(Mixer& /*mixer*/) override {}
  void SetSuspended(bool /*suspended*/) override {}
  [[nodiscard]] bool Plays() const override { return false; }
};

// The bank sounds are played from; null takes it away (and silences everything).
void SetSoundBank(std::shared_ptr<const SoundBank> bank);
[[nodiscard]] const SoundBank* CurrentSoundBank();

// Plays a sound of the bank once; false (and a warning, once per name) when the bank
// has no such sound.
bool Play(std::string_view name, float volume = 1, float pitch = 1);
// Loops a music of the bank, fading in; another loop fades out meanwhile.
bool PlayMusic(std::string_view name, float volume = 1, float fadeSeconds = 1);
void StopMusic(float fadeSeconds = 1);

// Sounds started since the context began (every device), for probes.
[[nodiscard]] std::uint64_t PlayedCount();

[[nodiscard]] Mixer& CurrentMixer();
[[nodiscard]] AudioDevice& Device();
// Installs a device for the current engine; null puts the silent one back. A device
// that plays has the bank rendered and picks up the music loop already asked for.
void SetAudioDevice(std::unique_ptr<AudioDevice> device);
// Lets the device pull from the mixer; the front-end calls it once a frame.
void Pump();

}  // namespace engine::audio
