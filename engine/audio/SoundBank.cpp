/*
 * Turns the JSON of a sound bank into synthesiser parameters and keeps the samples rendered from
 * them. The readers check every key, type and range before storing a value, and throw a FieldError
 * that the outer readers prefix with the name of the sound or loop. Keys left out keep the
 * defaults of the parameter structs. On the lookup side, names are searched in list order, and
 * samples are rendered on first request into caches that run parallel to the lists.
 */
#include "engine/audio/SoundBank.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "engine/reflect/ContentError.h"

namespace engine::audio {

namespace {

// Each member with the range its value must lie in.
struct NumberField {
  std::string_view name;
  float SynthParams::*member;
  float min;
  float max;
};

// This table drives both the reading and the check for unknown keys: a new row makes its key
// accepted, range-checked and stored with no other change in the readers.
const NumberField kNumbers[] = {
    {"frequency", &SynthParams::frequency, 1, 20000},
    {"slide", &SynthParams::slide, -100, 100},
    {"slideAccel", &SynthParams::slideAccel, -1000, 1000},
    {"minFrequency", &SynthParams::minFrequency, 0, 20000},
    {"vibratoDepth", &SynthParams::vibratoDepth, 0, 24},
    {"vibratoRate", &SynthParams::vibratoRate, 0, 100},
    {"arpeggio", &SynthParams::arpeggio, -48, 48},
    {"arpeggioTime", &SynthParams::arpeggioTime, 0, 30},
    {"duty", &SynthParams::duty, 0, 1},
    {"dutySweep", &SynthParams::dutySweep, -10, 10},
    {"noise", &SynthParams::noise, 0, 1},
    {"attack", &SynthParams::attack, 0, 10},
    {"sustain", &SynthParams::sustain, 0, 10},
    {"punch", &SynthParams::punch, 0, 4},
    {"decay", &SynthParams::decay, 0, 10},
    {"lowPass", &SynthParams::lowPass, 0, 20000},
    {"lowPassSweep", &SynthParams::lowPassSweep, -20, 20},
    {"resonance", &SynthParams::resonance, 0, 0.95f},
    {"highPass", &SynthParams::highPass, 0, 20000},
    {"volume", &SynthParams::volume, 0, 1},
};

struct WaveName {
  std::string_view name;
  Wave wave;
};
constexpr WaveName kWaves[] = {{"square", Wave::Square},
                               {"saw", Wave::Saw},
                               {"triangle", Wave::Triangle},
                               {"sine", Wave::Sine},
                               {"noise", Wave::Noise}};

void RequireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) throw FieldError("expected " + std::string(what) + " object");
}

void RejectUnknown(const Json& value, std::string_view what, const std::vector<std::string_view>& known) {
  for (const auto& [key, unused] : value.items()) {
    (void)unused;
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      throw FieldError(std::string(what) + ": unknown field \"" + key + "\"");
    }
  }
}

// The value must be present, as the callers check first. It is compared as a double, before
// narrowing to float, and the test is written as a negated "inside" so that a NaN, which fails
// both comparisons, is refused too.
float NumberIn(const Json& value, std::string_view name, float min, float max) {
  const Json& field = value.at(name);
  if (!field.is_number()) throw FieldError("field \"" + std::string(name) + "\": expected a number");
  const double v = field.get<double>();
  if (!(v >= min && v <= max)) {
    throw FieldError("field \"" + std::string(name) + "\": " + field.dump() + " is outside " + Json(min).dump() +
                     " to " + Json(max).dump());
  }
  return static_cast<float>(v);
}

std::string NameOf(const Json& value, std::string_view what) {
  if (!value.contains("name") || !value.at("name").is_string() || value.at("name").get<std::string>().empty()) {
    throw FieldError(std::string(what) + ": field \"name\": expected a name");
  }
  return value.at("name").get<std::string>();
}

// The views point at string literals, here and in the table, so they stay valid after the vector
// is copied or extended, as the sound reader does with "name".
std::vector<std::string_view> SynthKeys() {
  std::vector<std::string_view> keys = {"wave", "seed", "arpeggioSteps", "arpeggioNotes"};
  for (const NumberField& f : kNumbers) keys.push_back(f.name);
  return keys;
}

// Only keys that are present are written; everything else in `params` stays as it was. A caller
// that wants defaults for the missing keys must therefore pass a fresh SynthParams.
void ReadSynth(const Json& value, SynthParams& params) {
  for (const NumberField& f : kNumbers) {
    if (value.contains(f.name)) params.*f.member = NumberIn(value, f.name, f.min, f.max);
  }
  if (value.contains("wave")) {
    const Json& wave = value.at("wave");
    // A value that is not a string goes straight to the "not found" end, so it gets the same
    // message as an unknown wave name instead of a JSON type error.
    const auto* found = wave.is_string()
                            ? std::find_if(std::begin(kWaves), std::end(kWaves),
                                           [&](const WaveName& w) { return w.name == wave.get<std::string>(); })
                            : std::end(kWaves);
    if (found == std::end(kWaves)) {
      throw FieldError("field \"wave\": expected one of square, saw, triangle, sine, noise, got " + wave.dump());
    }
    params.wave = found->wave;
  }
  if (value.contains("arpeggioSteps")) {
    const Json& steps = value.at("arpeggioSteps");
    // The integer test is on the JSON type, so 2.0 is refused although its value is whole.
    if (!steps.is_number_integer() || steps.get<std::int64_t>() < 1 || steps.get<std::int64_t>() > 64) {
      throw FieldError("field \"arpeggioSteps\": expected an integer from 1 to 64");
    }
    params.arpeggioSteps = static_cast<int>(steps.get<std::int64_t>());
  }
  if (value.contains("arpeggioNotes")) {
    const Json& notes = value.at("arpeggioNotes");
    const auto inRange = [](const Json& n) { return n.is_number() && n.get<double>() >= -48 && n.get<double>() <= 48; };
    if (!notes.is_array() || notes.empty() || notes.size() > 16 || !std::all_of(notes.begin(), notes.end(), inRange)) {
      throw FieldError("field \"arpeggioNotes\": expected 1 to 16 numbers of semitones from -48 to 48");
    }
    // The list may already hold notes, and the new ones replace them rather than follow them.
    params.arpeggioNotes.clear();
    for (const Json& n : notes) params.arpeggioNotes.push_back(n.get<float>());
  }
  if (value.contains("seed")) {
    const Json& seed = value.at("seed");
    // The range is checked on 64 bits before the cast, so that 4294967296 is an error and does not
    // wrap to 0.
    if (!seed.is_number_unsigned() || seed.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
      throw FieldError("field \"seed\": expected an integer from 0 to 4294967295");
    }
    params.seed = static_cast<std::uint32_t>(seed.get<std::uint64_t>());
  }
}

// Each word is one step of the track, and spaces and bars only separate words: a bar takes no
// time. "C4 . | E4 G4" gives 60, -1, 64, 67. Other white space, such as a tab, becomes part of a
// word and makes it an error. An empty string gives no steps.
std::vector<int> ReadNotes(const Json& value) {
  if (!value.is_string()) throw FieldError("field \"notes\": expected a string of notes such as \"C4 . E4 G4\"");
  std::vector<int> notes;
  const std::string text = value.get<std::string>();
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '|') {
      ++i;
      continue;
    }
    std::size_t end = text.find_first_of(" |", i);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(i, end - i);
    int note = 0;
    if (!ParseNote(word, note)) throw FieldError("field \"notes\": \"" + word + "\" is not a note (C4, F#3, Bb5 or .)");
    notes.push_back(note);
    // `end` is on a separator or at the end of the text, and always past `i`, so every turn makes
    // progress.
    i = end;
  }
  return notes;
}

}  // namespace

void from_json(const Json& value, SynthParams& params) {
  RequireObject(value, "an instrument");
  RejectUnknown(value, "instrument", SynthKeys());
  ReadSynth(value, params);
}

void from_json(const Json& value, SoundDesc& sound) {
  RequireObject(value, "a sound");
  std::vector<std::string_view> keys = SynthKeys();
  keys.push_back("name");
  RejectUnknown(value, "sound", keys);
  // The name is read before the try block because the handler needs it: a bad duty in "jump" is
  // reported as sound "jump": field "duty" and so on. An error in the name itself goes out without
  // that prefix.
  sound.name = NameOf(value, "sound");
  sound.params = SynthParams();
  try {
    ReadSynth(value, sound.params);
  } catch (const FieldError& e) {
    throw FieldError("sound \"" + sound.name + "\": " + e.what());
  }
}

void from_json(const Json& value, MusicDesc& music) {
  RequireObject(value, "a music loop");
  RejectUnknown(value, "music", {"name", "tempo", "stepsPerBeat", "tracks"});
  music.name = NameOf(value, "music");
  // Starting from fresh parameters gives missing keys their defaults and empties the track list,
  // to which the loop below appends.
  music.params = MusicParams();
  try {
    if (value.contains("tempo")) music.params.tempo = NumberIn(value, "tempo", 20, 400);
    if (value.contains("stepsPerBeat"))
      music.params.stepsPerBeat = static_cast<int>(NumberIn(value, "stepsPerBeat", 1, 8));
    if (value.contains("tracks")) {
      if (!value.at("tracks").is_array()) throw FieldError("field \"tracks\": expected an array");
      for (const Json& entry : value.at("tracks")) {
        RequireObject(entry, "a track");
        RejectUnknown(entry, "track", {"instrument", "volume", "notes"});
        MusicTrack track;
        // An instrument accepts the synthesiser keys only, so a "name" in it is an error. Its
        // "frequency" is accepted but has no effect, as each note sets its own.
        if (entry.contains("instrument")) track.instrument = entry.at("instrument").get<SynthParams>();
        if (entry.contains("volume")) track.volume = NumberIn(entry, "volume", 0, 1);
        if (entry.contains("notes")) track.notes = ReadNotes(entry.at("notes"));
        music.params.tracks.push_back(std::move(track));
      }
    }
  } catch (const FieldError& e) {
    throw FieldError("music \"" + music.name + "\": " + e.what());
  }
}

namespace {
// The kept buffer of entry `index` of `descs`, rendered on first ask.
template <class Desc>
const SoundBuffer& Rendered(const std::vector<Desc>& descs, std::vector<detail::KeptBuffer>& kept, std::size_t index) {
  // Entry i of the cache belongs to entry i of the list, and only a change of size is noticed.
  // Resizing drops all buffers, so pointers handed out earlier dangle; editing an entry in place
  // after it was rendered goes on returning its old samples.
  if (kept.size() != descs.size()) {
    kept.clear();
    kept.resize(descs.size());
  }
  detail::KeptBuffer& k = kept[index];
  // A flag is kept because empty samples are a valid result: a sound whose attack, sustain and
  // decay are all 0 renders to none, and would otherwise be rendered at each request.
  if (!k.rendered) {
    k.buffer = {descs[index].name, Render(descs[index].params)};
    k.rendered = true;
  }
  return k.buffer;
}

template <class Desc>
const SoundBuffer* Find(const std::vector<Desc>& descs, std::vector<detail::KeptBuffer>& kept, std::string_view name) {
  // With duplicate names the first entry wins, here as in FindParams and FindMusicParams, so the
  // description and the samples found for a name belong together.
  for (std::size_t i = 0; i < descs.size(); ++i) {
    if (descs[i].name == name) return &Rendered(descs, kept, i);
  }
  return nullptr;
}
}  // namespace

// Being const, this leaves the lists alone and fills the mutable caches. Entries already rendered
// cost only a check, so it can be called again whenever a device or bank is set.
void SoundBank::Build() const {
  for (std::size_t i = 0; i < sounds.size(); ++i) (void)Rendered(sounds, renderedSounds_, i);
  for (std::size_t i = 0; i < music.size(); ++i) (void)Rendered(music, renderedMusic_, i);
}

const SoundBuffer* SoundBank::FindSound(std::string_view name) const { return Find(sounds, renderedSounds_, name); }
const SoundBuffer* SoundBank::FindMusic(std::string_view name) const { return Find(music, renderedMusic_, name); }

const SynthParams* SoundBank::FindParams(std::string_view name) const {
  for (const SoundDesc& s : sounds) {
    if (s.name == name) return &s.params;
  }
  return nullptr;
}

const MusicParams* SoundBank::FindMusicParams(std::string_view name) const {
  for (const MusicDesc& m : music) {
    if (m.name == name) return &m.params;
  }
  return nullptr;
}

}  // namespace engine::audio
