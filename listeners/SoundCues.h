#pragma once
// The cue table (content key "Audio/Cues", an asset of type "SoundCues"): which
// sound of the bank each game moment plays, how loud and at what pitch, and the
// music loop of the levels.
//
// A cue with a `pitchStep` rises by that share for each time its moment comes again
// within `streakWindow` seconds, up to `streakMax` steps (a run of pickups climbs);
// `minInterval` keeps a moment that comes every frame (a count-up) to a tick rate.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Trace.h"
#include "feedback/GameMoments.h"

namespace DefaultNamespace {

struct SoundCue {
  GameMoment moment = GameMoment::Button;
  std::string sound;
  float volume = 1;
  float pitch = 1;
  float pitchStep = 0;
  float streakWindow = 0;
  std::int32_t streakMax = 0;
  float minInterval = 0;
};

class SoundCues {
 public:
  static constexpr std::string_view AssetKey = "Audio/Cues";

  std::string bank = "Audio/Sounds";  // the SoundBank asset the cues name sounds of
  std::string music;                  // the levels' loop; empty: no music
  float musicVolume = 0.5f;
  float musicFade = 1.0f;  // seconds
  std::vector<SoundCue> cues;
};

void from_json(const engine::Json& value, SoundCue& cue);

}  // namespace DefaultNamespace
