/*
 * Mixes one-shot sounds and looping music into one mono block. Play and PlayMusic only record what
 * to play; Mix then adds the active voices and music slots into the block, moves their positions
 * on and ends with Limit. Voices point straight at the samples and music slots at the buffer, so
 * both must stay alive and unmoved until playback ends or Reset is called.
 */
#include "engine/audio/internal/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {
constexpr double kOne = 4294967296.0;  // 1.0 in 32.32 fixed point
constexpr float kScale = 1.0f / 32768.0f;
// The limiter's recovery: the share of the way back to full gain taken each sample
// (a time constant of about 50 ms).
constexpr float kLimiterRelease = 1.0f / (0.05f * kSampleRate);
}  // namespace

VoiceId Mixer::Play(const SoundBuffer& sound, float volume, float pitch) {
  if (sound.samples.empty() || !(pitch > 0)) return {};
  std::size_t slot = voices_.size();
  std::uint64_t leastLeft = UINT64_MAX;
  std::size_t shortest = 0;
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    if (!voices_[i].active) {
      slot = i;
      break;
    }
    // Time left in output samples, not source samples: 1000 samples left at double pitch count as
    // 500.
    const std::uint64_t left = (voices_[i].length - voices_[i].position) / std::max<std::uint64_t>(voices_[i].step, 1);
    if (left < leastLeft) {
      leastLeft = left;
      shortest = i;
    }
  }
  if (slot == voices_.size()) slot = shortest;
  Voice& v = voices_[slot];
  v.samples = sound.samples.data();
  v.length = static_cast<std::uint64_t>(sound.samples.size()) << 32;
  v.position = 0;
  v.step = static_cast<std::uint64_t>(std::clamp(pitch, 1.0f / 16.0f, 16.0f) * kOne);
  v.volume = std::max(0.0f, volume);
  v.generation = nextGeneration_++;
  // Zero means no voice in a VoiceId, so the counter skips it when it wraps.
  if (nextGeneration_ == 0) nextGeneration_ = 1;
  v.active = true;
  return {static_cast<std::uint32_t>(slot), v.generation};
}

void Mixer::Stop(VoiceId voice) {
  if (voice.slot < voices_.size() && voices_[voice.slot].generation == voice.generation)
    voices_[voice.slot].active = false;
}

void Mixer::StopAll() {
  for (Voice& v : voices_) v.active = false;
}

void Mixer::Reset() {
  StopAll();
  music_ = {};
  current_ = 0;
}

bool Mixer::IsPlaying(VoiceId voice) const {
  return voice && voice.slot < voices_.size() && voices_[voice.slot].active &&
         voices_[voice.slot].generation == voice.generation;
}

int Mixer::ActiveVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void Mixer::Fade(MusicSlot& slot, float target, float seconds) {
  slot.target = target;
  // Spreads the change evenly: from gain 0.8 to 0.2 over 1000 samples is 0.0006 a sample. The
  // minimum of one sample avoids dividing by zero.
  const float samples = std::max(1.0f, seconds * kSampleRate);
  slot.perSample = std::abs(target - slot.gain) / samples;
  if (seconds <= 0) slot.gain = target;
}

void Mixer::PlayMusic(const SoundBuffer& music, float volume, float fadeSeconds) {
  MusicSlot& now = music_[current_];
  if (now.buffer == &music) {
    Fade(now, volume, fadeSeconds);
    return;
  }
  Fade(now, 0.0f, fadeSeconds);
  // The old loop fades out in its own slot while the other slot takes the new one, replacing
  // whatever was still fading there.
  current_ = 1 - current_;
  MusicSlot& next = music_[current_];
  next.buffer = music.samples.empty() ? nullptr : &music;
  next.position = 0;
  next.gain = 0;
  Fade(next, volume, fadeSeconds);
}

void Mixer::StopMusic(float fadeSeconds) {
  for (MusicSlot& slot : music_) Fade(slot, 0.0f, fadeSeconds);
}

void Mixer::Mix(float* out, int frames) {
  std::fill(out, out + frames, 0.0f);
  for (Voice& v : voices_) {
    if (!v.active) continue;
    const float gain = v.volume * effectsGain_ * kScale;
    const std::uint64_t last = v.length - (std::uint64_t{1} << 32);  // the last whole sample
    for (int i = 0; i < frames; ++i) {
      if (v.position >= v.length) {
        v.active = false;
        break;
      }
      const auto index = static_cast<std::size_t>(v.position >> 32);
      const float frac = static_cast<float>(v.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
      const float a = v.samples[index];
      // The final sample blends towards zero, so `index + 1` stays inside the buffer.
      const float b = v.position < last ? v.samples[index + 1] : 0.0f;
      out[i] += (a + (b - a) * frac) * gain;
      v.position += v.step;
    }
    // Catches a voice that ends exactly with the block. Between calls an active voice thus has its
    // position below its length, which the subtraction in Play relies on.
    if (v.position >= v.length) v.active = false;
  }
  for (MusicSlot& slot : music_) {
    if (!slot.buffer) continue;
    const std::int16_t* samples = slot.buffer->samples.data();
    const std::uint64_t length = slot.buffer->samples.size();
    for (int i = 0; i < frames; ++i) {
      if (slot.gain < slot.target) {
        slot.gain = std::min(slot.target, slot.gain + slot.perSample);
      } else if (slot.gain > slot.target) {
        slot.gain = std::max(slot.target, slot.gain - slot.perSample);
      }
      out[i] += static_cast<float>(samples[slot.position]) * kScale * slot.gain * musicGain_;
      if (++slot.position >= length) slot.position = 0;
    }
    // A silent slot lets go of its buffer, so playing the same music again starts from its
    // beginning.
    if (slot.gain <= 0 && slot.target <= 0) slot.buffer = nullptr;
  }
  Limit(out, frames);
}

void Mixer::Limit(float* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    // Recovery comes before the cut; the other way round it could lift the sample back above the
    // peak. A level of twice kPeakLevel halves the gain.
    limiterGain_ += (1.0f - limiterGain_) * kLimiterRelease;
    const float level = std::abs(out[i]) * limiterGain_;
    if (level > kPeakLevel) limiterGain_ *= kPeakLevel / level;
    out[i] *= limiterGain_;
  }
}

}  // namespace engine::audio
