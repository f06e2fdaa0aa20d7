#pragma once
// The game's sounds as content: an asset of type "SoundBank" names each sound by its
// synthesiser parameters and each music loop by its notes and instruments. A sound
// is rendered the first time its samples are asked for (FindSound, FindMusic) or all
// at once by Build(); a device that plays nothing never asks, so headless runs render
// nothing. Rendering happens on the game's own thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Synth.h"
#include "engine/base/Trace.h"

namespace engine {
class TypeRegistry;
}

namespace engine::audio {

struct SoundDesc {
  std::string name;
  SynthParams params;
};

struct MusicDesc {
  std::string name;
  MusicParams params;
};

// Rendered samples, mono 16-bit at kSampleRate.
struct SoundBuffer {
  std::string name;
  std::vector<std::int16_t> samples;
};

namespace detail {
struct KeptBuffer {
  SoundBuffer buffer;
  bool rendered = false;
};
}  // namespace detail

class SoundBank {
 public:
  static constexpr std::string_view AssetKey = "Audio/Sounds";

  std::vector<SoundDesc> sounds;
  std::vector<MusicDesc> music;

  // Renders every sound and loop that is not rendered yet.
  void Build() const;
  // The rendered samples of a sound or loop, rendered now if not yet; null when the
  // bank has no such name. A buffer stays where it is while the lists keep their size.
  [[nodiscard]] const SoundBuffer* FindSound(std::string_view name) const;
  [[nodiscard]] const SoundBuffer* FindMusic(std::string_view name) const;
  // The descriptions alone: nothing is rendered.
  [[nodiscard]] const SynthParams* FindParams(std::string_view name) const;
  [[nodiscard]] const MusicParams* FindMusicParams(std::string_view name) const;

 private:
  // Caches beside `sounds` and `music`, entry for entry; started again when a list
  // changes its size.
  mutable std::vector<detail::KeptBuffer> renderedSounds_;
  mutable std::vector<detail::KeptBuffer> renderedMusic_;
};

// Content readers: unknown keys, wrong types and values out of range are errors.
void from_json(const Json& value, SynthParams& params);
void from_json(const Json& value, SoundDesc& sound);
void from_json(const Json& value, MusicDesc& music);

void RegisterAudioTypes(TypeRegistry& registry);

}  // namespace engine::audio
