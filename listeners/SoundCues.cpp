/*
 * Registers the sound cue asset and reads its cues from JSON, refusing bad content with an error
 * that names the field. from_json checks the keys first, then the moment and the sound, and leaves
 * the optional numbers to NumberIn.
 */
#include "listeners/SoundCues.h"

#include <algorithm>

#include "engine/reflect/ContentError.h"
#include "engine/reflect/TypeRegistry.h"

namespace DefaultNamespace {

namespace {

const bool kRegistered = engine::RegisterAsset<SoundCues>(
    "SoundCues", engine::Field("bank", &SoundCues::bank), engine::Field("music", &SoundCues::music),
    engine::Field("musicVolume", &SoundCues::musicVolume), engine::Field("musicFade", &SoundCues::musicFade),
    engine::Field("cues", &SoundCues::cues));

// An absent field gives the fallback; a present one must be a number within the limits, both
// included. The test is negated so that a NaN fails too.
float NumberIn(const engine::Json& value, std::string_view name, float min, float max, float fallback) {
  if (!value.contains(name)) return fallback;
  const engine::Json& field = value.at(name);
  if (!field.is_number()) throw engine::FieldError("field \"" + std::string(name) + "\": expected a number");
  const double v = field.get<double>();
  if (!(v >= min && v <= max)) {
    throw engine::FieldError("field \"" + std::string(name) + "\": " + field.dump() + " is outside " +
                             engine::Json(min).dump() + " to " + engine::Json(max).dump());
  }
  return static_cast<float>(v);
}

}  // namespace

void from_json(const engine::Json& value, SoundCue& cue) {
  static constexpr std::string_view kKeys[] = {"moment",    "sound",        "volume",    "pitch",
                                               "pitchStep", "streakWindow", "streakMax", "minInterval"};
  if (!value.is_object()) throw engine::FieldError("expected a cue object");
  for (const auto& [key, unused] : value.items()) {
    (void)unused;
    // A misspelt optional key would otherwise pass unnoticed and leave its default in force.
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
      throw engine::FieldError("cue: unknown field \"" + key + "\"");
    }
  }
  if (!value.contains("moment") || !value.at("moment").is_string() ||
      !ParseGameMoment(value.at("moment").get<std::string>(), cue.moment)) {
    std::string known;
    // Relies on the moments being numbered from 0 without gaps.
    for (int i = 0; i < kGameMomentCount; ++i)
      known += (i ? ", " : "") + std::string(ToString(static_cast<GameMoment>(i)));
    throw engine::FieldError("cue: field \"moment\": expected one of " + known);
  }
  if (!value.contains("sound") || !value.at("sound").is_string()) {
    throw engine::FieldError("cue \"" + std::string(ToString(cue.moment)) +
                             "\": field \"sound\": expected a sound name");
  }
  cue.sound = value.at("sound").get<std::string>();
  // The moment is parsed by now, so the rethrown error can say which cue holds the bad number: a
  // pitch of 20 is reported as outside 0.0625 to 16.
  try {
    cue.volume = NumberIn(value, "volume", 0, 1, 1);
    cue.pitch = NumberIn(value, "pitch", 0.0625f, 16, 1);
    cue.pitchStep = NumberIn(value, "pitchStep", 0, 1, 0);
    cue.streakWindow = NumberIn(value, "streakWindow", 0, 60, 0);
    // The cast drops any fraction, so 3.7 becomes 3.
    cue.streakMax = static_cast<std::int32_t>(NumberIn(value, "streakMax", 0, 48, 0));
    cue.minInterval = NumberIn(value, "minInterval", 0, 10, 0);
  } catch (const engine::FieldError& e) {
    throw engine::FieldError("cue \"" + std::string(ToString(cue.moment)) + "\": " + e.what());
  }
}

}  // namespace DefaultNamespace
