// The synthesiser: lengths and levels follow the envelope, the same numbers give the
// same samples, and sound banks read from content refuse what they cannot play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"
#include "engine/reflect/ContentError.h"

namespace {

using engine::audio::Render;
using engine::audio::SynthParams;
using engine::audio::Wave;

// Largest absolute sample in the half-open range from..to, with the end clamped to the length; an
// empty range gives 0. Widening to int first keeps the absolute value of -32768 representable.
int Peak(const std::vector<std::int16_t>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  int peak = 0;
  for (std::size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(int{samples[i]}));
  return peak;
}

// One envelope to render: times in seconds, punch as the extra level at the start of the sustain,
// name as the suffix of the generated test.
struct EnvelopeCase {
  const char* name;
  Wave wave;
  float attack, sustain, punch, decay, volume;
};

class EnvelopeTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeTest, LengthAndPeakFollowTheEnvelope) {
  const EnvelopeCase& c = GetParam();
  SynthParams p;
  p.wave = c.wave;
  p.frequency = 440;
  p.attack = c.attack;
  p.sustain = c.sustain;
  p.punch = c.punch;
  p.decay = c.decay;
  p.volume = c.volume;
  const auto samples = Render(p);
  // The length is the sum of the three stages: 0 + 0.1 + 0.2 gives 0.3 seconds of samples, rounded
  // to the nearest.
  const double seconds = static_cast<double>(c.attack) + c.sustain + c.decay;
  EXPECT_EQ(samples.size(), static_cast<std::size_t>(std::lround(seconds * engine::audio::kSampleRate)));
  const auto rate = static_cast<double>(engine::audio::kSampleRate);
  const auto at = [&](double t) { return static_cast<std::size_t>(t * rate); };

  // The loudest point is the start of the sustain: volume times one plus the punch; a
  // sound that would reach past the peak level is turned down as a whole.
  const double loudest = c.volume * (1.0 + c.punch);
  // For volume 0.9 and punch 1 the loudest point would be 1.8, so the gain is kPeakLevel / 1.8.
  // The whole sound takes that factor, which is why full below includes it as well.
  const double gain = std::min(1.0, static_cast<double>(engine::audio::kPeakLevel) / loudest);
  const double expected = loudest * gain * 32767.0;
  EXPECT_NEAR(Peak(samples), expected, expected * 0.02);
  // Half way up the attack and half way down the decay, about half of the level.
  const double full = c.volume * gain * 32767.0;
  if (c.attack > 0) {
    // The window runs from 45 to 55 percent of the attack, so a straight ramp peaks near 0.55 of
    // full within it; the tolerance of 0.08 leaves room for that.
    EXPECT_NEAR(Peak(samples, at(c.attack * 0.45), at(c.attack * 0.55)), full * 0.5, full * 0.08);
  }
  const double decayStart = static_cast<double>(c.attack) + c.sustain;
  // The decay is measured the same way, except that here the loudest point is the window's start,
  // again near 0.55.
  EXPECT_NEAR(Peak(samples, at(decayStart + c.decay * 0.45), at(decayStart + c.decay * 0.55)), full * 0.5, full * 0.08);
  // It fades to nothing at the end.
  EXPECT_LT(Peak(samples, samples.size() - 20), full * 0.01);
}

// The rows cover a missing attack, a punch within range, a long decay, and a punch that forces the
// gain below 1.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, EnvelopeTest,
    ::testing::Values(EnvelopeCase{"SquareNoAttack", Wave::Square, 0.0f, 0.1f, 0.0f, 0.2f, 0.5f},
                      EnvelopeCase{"SquareWithAttackAndPunch", Wave::Square, 0.05f, 0.1f, 0.5f, 0.1f, 0.4f},
                      EnvelopeCase{"SawLongDecay", Wave::Saw, 0.1f, 0.05f, 0.0f, 0.6f, 0.8f},
                      EnvelopeCase{"SinePunchIsTurnedDownToThePeakLevel", Wave::Sine, 0.0f, 0.2f, 1.0f, 0.1f, 0.9f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SynthTest, TheSameNumbersGiveTheSameSamplesAndTheSeedChoosesTheNoise) {
  SynthParams p;
  // Noise plus every sweep and filter set below: a generator or filter keeping state from one
  // Render to the next would change the second result.
  p.wave = Wave::Noise;
  p.frequency = 900;
  p.slide = -1;
  p.vibratoDepth = 1;
  p.vibratoRate = 9;
  p.lowPass = 3000;
  p.lowPassSweep = -1;
  p.resonance = 0.5f;
  p.highPass = 200;
  p.noise = 0.3f;
  const auto a = Render(p);
  EXPECT_EQ(Render(p), a);
  EXPECT_EQ(engine::audio::Checksum(Render(p)), engine::audio::Checksum(a));
  // Only the seed differs from the first render, so a changed checksum means the seed reaches the
  // noise.
  p.seed = 2;
  EXPECT_NE(engine::audio::Checksum(Render(p)), engine::audio::Checksum(a));
}

// Counts rising zero crossings between two times: the pitch in Hz over that span.
double Pitch(const std::vector<std::int16_t>& s, double from, double to) {
  // At 400 Hz a span of 0.3 s holds about 120 crossings, and 120 / 0.3 = 400. One crossing more or
  // less shifts the result by 1 / (to - from), so short spans need wider tolerances.
  const auto rate = static_cast<double>(engine::audio::kSampleRate);
  int crossings = 0;
  // Starts one sample in, because each step also reads the sample before it.
  for (auto i = static_cast<std::size_t>(from * rate) + 1; i < static_cast<std::size_t>(to * rate); ++i) {
    // Zero counts with the positive side, so a wave that touches zero on its way up is counted
    // once.
    if (s[i - 1] < 0 && s[i] >= 0) ++crossings;
  }
  return crossings / (to - from);
}

TEST(SynthTest, SlideAndArpeggioMoveThePitch) {
  SynthParams p;
  p.wave = Wave::Sine;
  p.frequency = 400;
  p.sustain = 1;
  p.decay = 0;
  // Twelve semitones double the frequency: 400 Hz before the half second, 800 Hz after it. The
  // measured spans keep clear of the step itself.
  p.arpeggio = 12;
  p.arpeggioTime = 0.5f;
  const auto stepped = Render(p);
  EXPECT_NEAR(Pitch(stepped, 0.1, 0.4), 400, 8);
  EXPECT_NEAR(Pitch(stepped, 0.6, 0.9), 800, 12);

  SynthParams slide;
  slide.wave = Wave::Sine;
  slide.frequency = 200;
  slide.slide = 1;  // an octave a second
  slide.sustain = 1;
  slide.decay = 0;
  const auto rising = Render(slide);
  // Halfway through this span the pitch is 200 * 2^0.975, about 393 Hz. The span is 0.05 s, so one
  // crossing is worth 20 Hz, hence the tolerance of 25.
  EXPECT_NEAR(Pitch(rising, 0.95, 1.0), 400, 25);

  // A falling slide ends at its lowest frequency (a quarter second in): the rest is
  // silent, and the sound fades out there instead of stopping at full level.
  slide.slide = -4;
  // Going from 200 to 100 Hz is one octave, which takes a quarter second at four octaves a second.
  slide.minFrequency = 100;
  const auto falling = Render(slide);
  const auto rate = static_cast<std::size_t>(engine::audio::kSampleRate);
  // Reads from 0.3 s onward, past the quarter second where the sound ends, and expects exact
  // silence.
  EXPECT_EQ(Peak(falling, rate * 3 / 10), 0);
  // The last millisecond before the end must already be nearly silent, while the next check finds
  // the sound still loud from 0.2 s to 0.24 s. Together they allow a short fade and nothing
  // longer.
  EXPECT_LT(Peak(falling, rate / 4 - rate / 1000, rate / 4 + 1), 0.01 * 32767);
  EXPECT_GT(Peak(falling, rate / 5, rate / 4 - rate / 100), 0.3 * 32767);

  // Arpeggio notes break a chord: a major one here, 0, 4 and 7 semitones up.
  SynthParams chord;
  chord.wave = Wave::Sine;
  chord.frequency = 400;
  chord.sustain = 0.9f;
  chord.decay = 0;
  chord.arpeggioNotes = {0, 4, 7};
  chord.arpeggioTime = 0.3f;
  const auto broken = Render(chord);
  EXPECT_NEAR(Pitch(broken, 0.05, 0.25), 400, 10);
  // Four semitones up is 400 * 2^(4/12), about 504 Hz; seven is 400 * 2^(7/12), about 599 Hz. The
  // notes change every 0.3 s.
  EXPECT_NEAR(Pitch(broken, 0.35, 0.55), 504, 12);
  EXPECT_NEAR(Pitch(broken, 0.65, 0.85), 599, 12);
}

TEST(SynthTest, PulsesHaveNoOffsetAndEverySoundFadesInAndOut) {
  const auto rate = static_cast<std::size_t>(engine::audio::kSampleRate);
  // A plain pulse between -1 and 1 that is high for a tenth of its period averages 0.1 - 0.9 =
  // -0.8, so uneven duties show whether the offset is removed.
  for (const float duty : {0.1f, 0.25f, 0.5f, 0.8f}) {
    SynthParams p;
    p.wave = Wave::Square;
    p.frequency = 330;
    p.duty = duty;
    p.sustain = 0.2f;
    p.decay = 0.05f;
    p.volume = 1;
    const auto samples = Render(p);
    double sum = 0;
    for (const std::int16_t v : samples) sum += v;
    // The mean over the whole sound, as a fraction of full scale, has to vanish for each duty.
    EXPECT_NEAR(sum / static_cast<double>(samples.size()) / 32767.0, 0.0, 0.001) << duty;
    // Starting at full level: the first and last millisecond stay below -40 dBFS.
    EXPECT_LT(Peak(samples, 0, rate / 1000), 0.01 * 32767) << duty;
    EXPECT_LT(Peak(samples, samples.size() - rate / 1000), 0.01 * 32767) << duty;
    // The extra 1 allows for rounding to whole sample values.
    EXPECT_LE(Peak(samples), engine::audio::kPeakLevel * 32767 + 1) << duty;
  }
}

TEST(SynthTest, TheOwnMathsStayCloseToTheLibrarys) {
  // The argument counts full turns, not radians. Negative values and values above 1 check that it
  // wraps into one turn correctly.
  for (float turns : {-1.3f, -0.25f, 0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 3.9f}) {
    EXPECT_NEAR(engine::audio::SynthSin(turns), std::sin(6.283185307179586 * turns), 1e-6) << turns;
  }
  for (float x : {-20.0f, -1.5f, 0.0f, 0.25f, 1.0f, 7.3f}) {
    // Compares the ratio, not the difference: results run from 2^-20 to about 2^7.3, and a fixed
    // difference would say nothing about the small ones.
    EXPECT_NEAR(engine::audio::SynthExp2(x) / std::exp2(x), 1.0, 1e-6) << x;
  }
}

TEST(SynthTest, MusicLoopsAsLongAsItsStepsAndWrapsItsTails) {
  engine::audio::MusicParams music;
  music.tempo = 120;
  music.stepsPerBeat = 2;  // a quarter second a step
  engine::audio::MusicTrack track;
  track.instrument.wave = Wave::Square;
  track.instrument.sustain = 0.1f;
  track.instrument.decay = 0.3f;  // the last note rings past the loop's end
  // -1 is a rest. The first note starts at 0 and the last at 0.75 s; each sounds for 0.1 + 0.3 =
  // 0.4 s.
  track.notes = {60, -1, -1, 67};
  music.tracks.push_back(track);
  const auto loop = Render(music);
  // Four steps of a quarter second make one second. The last note would end at 1.15 s, and its
  // final 0.15 s is mixed into the start instead of lengthening the loop.
  EXPECT_DOUBLE_EQ(engine::audio::LoopSeconds(music), 1.0);
  ASSERT_EQ(loop.size(), static_cast<std::size_t>(engine::audio::kSampleRate));
  const std::size_t quarter = loop.size() / 4;
  EXPECT_GT(Peak(loop, 0, 100), 1000);                       // the first note, and the last one's tail
  // The first note is over at 0.4 s, so the stretch just before 0.5 s is silent; a tail wrapped to
  // the wrong place would be heard here.
  EXPECT_EQ(Peak(loop, quarter * 2 - 500, quarter * 2), 0);  // nothing sounds before the last note
  EXPECT_GT(Peak(loop, quarter * 3, quarter * 3 + 100), 1000);
}

TEST(SynthTest, NoteNames) {
  struct Case {
    const char* text;
    bool ok;
    int note;
  };
  // C4 is 60 and an octave is 12, so F#3 is 48 + 6 = 54 and Bb5 is 72 + 10 = 82. Refused are a
  // letter outside the scale, a missing octave, extra digits and lower case.
  for (const Case& c :
       {Case{"A4", true, 69}, Case{"C4", true, 60}, Case{"F#3", true, 54}, Case{"Bb5", true, 82}, Case{".", true, -1},
        Case{"H4", false, 0}, Case{"C", false, 0}, Case{"C#", false, 0}, Case{"C44", false, 0}, Case{"c4", false, 0}}) {
    int note = 0;
    EXPECT_EQ(engine::audio::ParseNote(c.text, note), c.ok) << c.text;
    // The output is checked for accepted text only; what a refused note leaves in it is not
    // promised.
    if (c.ok) {
      EXPECT_EQ(note, c.note) << c.text;
    }
  }
}

TEST(SoundBankTest, ContentRefusesWhatItCannotPlay) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Each message names the field or sound at fault, so whoever edits the content can find the
  // mistake. A misspelt field is an error, not silently ignored.
  const Case cases[] = {
      {R"({"name": "A", "wave": "square", "frequncy": 3})", "unknown field \"frequncy\""},
      {R"({"name": "A", "wave": "organ"})", "field \"wave\": expected one of"},
      {R"({"name": "A", "volume": 2})", "sound \"A\": field \"volume\": 2 is outside 0"},
      {R"({"name": "A", "sustain": "long"})", "field \"sustain\": expected a number"},
      {R"({"wave": "sine"})", "field \"name\""},
      {R"({"name": "A", "arpeggioSteps": 0})", "arpeggioSteps"},
      {R"({"name": "A", "seed": -1})", "field \"seed\""},
      {R"([1, 2])", "expected a sound object"},
  };
  for (const Case& c : cases) {
    try {
      (void)engine::Json::parse(c.json).get<engine::audio::SoundDesc>();
      // Reached when parsing did not throw, which is itself the failure.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const engine::FieldError& e) {
      // Looks for a fragment, leaving the rest of the wording free to change.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << ": " << e.what();
    }
  }
  try {
    (void)engine::Json::parse(R"({"name": "M", "tracks": [{"notes": "C4 X9"}]})").get<engine::audio::MusicDesc>();
    ADD_FAILURE() << "accepted a bad note";
  } catch (const engine::FieldError& e) {
    // The message leads from the music's name through the field to the single bad note, not to the
    // whole note string.
    EXPECT_NE(std::string(e.what()).find("music \"M\": field \"notes\": \"X9\" is not a note"), std::string::npos)
        << e.what();
  }
}

TEST(SoundBankTest, ASoundRendersWhenFirstAskedForAndStaysWhereItIs) {
  engine::audio::SoundBank bank;
  bank.sounds.push_back(
      engine::Json::parse(R"({"name": "Blip", "sustain": 0.01, "decay": 0.01})").get<engine::audio::SoundDesc>());
  bank.music.push_back(engine::Json::parse(R"({"name": "Loop", "tempo": 240, "tracks": [{"notes": "C4 E4 | G4 ."}]})")
                           .get<engine::audio::MusicDesc>());
  const engine::audio::SoundBuffer* blip = bank.FindSound("Blip");
  ASSERT_NE(blip, nullptr);
  // 0.01 + 0.01 s at 44100 samples a second is 882 samples.
  EXPECT_EQ(blip->samples.size(), 882u);
  // Building the rest moves nothing already handed out (the mixer points into it).
  bank.Build();
  // The same address must come back after Build, since a buffer that moved would leave its holders
  // with a dangling pointer.
  EXPECT_EQ(bank.FindSound("Blip"), blip);
  EXPECT_EQ(blip->samples.size(), 882u);
  ASSERT_NE(bank.FindMusic("Loop"), nullptr);
  // Three notes and a rest make four steps; the bar line counts as none. At tempo 240 a beat is a
  // quarter second, so half a second means two steps to the beat.
  EXPECT_EQ(bank.FindMusic("Loop")->samples.size(), static_cast<std::size_t>(engine::audio::kSampleRate / 2));
  // Sounds and music are looked up separately, so a name from one list is not found in the other.
  EXPECT_EQ(bank.FindSound("Loop"), nullptr);
  EXPECT_EQ(bank.FindMusic("Blip"), nullptr);
}

TEST(WavTest, TheHeaderDescribesSixteenBitMono) {
  const std::string wav = engine::audio::EncodeWav({0, 1, -1, 32767}, 44100);
  // 44 bytes of header, then four samples of two bytes each.
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav.substr(36, 4), "data");
  // Assembles a little-endian number from its highest byte down. The cast to unsigned char keeps
  // bytes of 0x80 and above from being sign-extended.
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(wav[at + static_cast<std::size_t>(i)]);
    return v;
  };
  // This size leaves out the first 8 bytes, the tag and the size itself: 52 - 8 = 44.
  EXPECT_EQ(u32(4), 44u);                                // the rest of the file
  EXPECT_EQ(u32(24), 44100u);                            // sample rate
  // 44100 samples of two bytes, one channel: 88200.
  EXPECT_EQ(u32(28), 88200u);                            // bytes per second
  EXPECT_EQ(u32(40), 8u);                                // data bytes
  // Sample i starts at byte 44 + 2 * i, so the 1 is at 46 and the -1 at 48.
  EXPECT_EQ(static_cast<unsigned char>(wav[46]), 0x01);  // 1, little-endian
  EXPECT_EQ(static_cast<unsigned char>(wav[47]), 0x00);
  EXPECT_EQ(static_cast<unsigned char>(wav[48]), 0xFF);  // -1
  EXPECT_EQ(static_cast<unsigned char>(wav[49]), 0xFF);
}

}  // namespace
