#pragma once
// The mixer: a fixed set of voices playing rendered sounds at their own volume and
// pitch, and a music channel that loops one buffer and fades between loops. Nothing
// here allocates or locks: the voices are a fixed array, a sound is played from the
// samples its bank owns, and the device pulls Mix() on the same thread that plays.
#include <array>
#include <cstdint>

#include "engine/audio/SoundBank.h"

namespace engine::audio {

// A playing voice: its slot and the generation of that slot's use.
struct VoiceId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;  // 0: no voice
  explicit operator bool() const { return generation != 0; }
};

class Mixer {
 public:
  static constexpr int kVoices = 48;

  // Starts a sound; when every voice plays, the one nearest its end makes room.
  VoiceId Play(const SoundBuffer& sound, float volume, float pitch);
  void Stop(VoiceId voice);
  void StopAll();
  // Stops every voice and the music at once and forgets the buffers they played.
  void Reset();
  [[nodiscard]] bool IsPlaying(VoiceId voice) const;
  [[nodiscard]] int ActiveVoices() const;

  // Loops `music` at `volume`, fading in over `fadeSeconds`; a loop already playing
  // fades out meanwhile. The same loop again only changes its volume.
  void PlayMusic(const SoundBuffer& music, float volume, float fadeSeconds);
  void StopMusic(float fadeSeconds);
  [[nodiscard]] const SoundBuffer* music() const { return music_[current_].buffer; }

  // Gain of the effects and of the music: 0 silences them, 1 is as mixed.
  void SetEffectsGain(float gain) { effectsGain_ = gain; }
  void SetMusicGain(float gain) { musicGain_ = gain; }

  // Writes `frames` mono samples of everything playing into `out` and moves every voice
  // on. A limiter keeps the sum at or below kPeakLevel: it turns the whole mix down at
  // once where voices pile up and lets it back up over some 50 ms.
  void Mix(float* out, int frames);

 private:
  struct Voice {
    const std::int16_t* samples = nullptr;
    std::uint64_t length = 0;    // samples, as 32.32 fixed point
    std::uint64_t position = 0;  // 32.32 fixed point
    std::uint64_t step = 0;      // 32.32 fixed point per output sample
    float volume = 0;
    std::uint32_t generation = 0;
    bool active = false;
  };
  struct MusicSlot {
    const SoundBuffer* buffer = nullptr;
    std::uint64_t position = 0;
    float gain = 0;
    float target = 0;
    float perSample = 0;  // gain change per sample while fading
  };

  void Fade(MusicSlot& slot, float target, float seconds);
  void Limit(float* out, int frames);

  std::array<Voice, kVoices> voices_{};
  std::uint32_t nextGeneration_ = 1;
  std::array<MusicSlot, 2> music_{};
  int current_ = 0;
  float effectsGain_ = 1;
  float musicGain_ = 1;
  float limiterGain_ = 1;
};

}  // namespace engine::audio
