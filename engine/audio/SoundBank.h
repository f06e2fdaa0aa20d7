#pragma once
// The game's sounds as content: an asset of type "SoundBank" names each sound by its
// synthesiser parameters and each music loop by its notes and instruments. Build()
// renders them all once, when the content has loaded.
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

class SoundBank {
 public:
  static constexpr std::string_view AssetKey = "Audio/Sounds";

  std::vector<SoundDesc> sounds;
  std::vector<MusicDesc> music;

  // Renders every sound and loop that is not rendered yet.
  void Build();
  [[nodiscard]] const SoundBuffer* FindSound(std::string_view name) const;
  [[nodiscard]] const SoundBuffer* FindMusic(std::string_view name) const;
  [[nodiscard]] const SynthParams* FindParams(std::string_view name) const;
  [[nodiscard]] const MusicParams* FindMusicParams(std::string_view name) const;

 private:
  std::vector<SoundBuffer> renderedSounds_;
  std::vector<SoundBuffer> renderedMusic_;
};

// Content readers: unknown keys, wrong types and values out of range are errors.
void from_json(const Json& value, SynthParams& params);
void from_json(const Json& value, SoundDesc& sound);
void from_json(const Json& value, MusicDesc& music);

void RegisterAudioTypes(TypeRegistry& registry);

}  // namespace engine::audio
