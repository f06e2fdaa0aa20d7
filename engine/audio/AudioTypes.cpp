// The audio layer's content types: the sound bank.
#include "engine/audio/SoundBank.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine::audio {

void RegisterAudioTypes(TypeRegistry& registry) {
  registry.Add(
      DescribeAsset<SoundBank>("SoundBank", Field("sounds", &SoundBank::sounds), Field("music", &SoundBank::music)));
}

}  // namespace engine::audio
