/*
 * Renders sounds and music loops to 16-bit samples from their parameters alone, with its own sine,
 * power of two and noise so that results repeat. A sound runs sample by sample through pitch,
 * waveform, noise, filters and envelope, then as a whole through the edge fade, the offset removal
 * and the peak limit, in that order. A loop renders each pitch of a track once through the same
 * path and adds the copies into a circular buffer. Changing the order of noise draws or of
 * arithmetic changes the samples, and with them Checksum.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine::audio {

namespace {

// Four rendered sub-samples per output sample, averaged: less aliasing of the sharp
// waveforms.
constexpr int kOversample = 4;
constexpr double kTwoPi = 6.283185307179586;

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// A 32-bit xorshift generator: the same sequence everywhere.
struct NoiseSource {
  std::uint32_t state;
  // Xorshift never leaves a state of zero, so seed 0 is swapped for a fixed non-zero one.
  explicit NoiseSource(std::uint32_t seed) : state(seed == 0 ? 0x9E3779B9u : seed) {}
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits fit a float exactly, so no rounding can reach 1.
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;  // [-1, 1)
  }
};

float Envelope(const SynthParams& p, double t) {
  const double a = std::max(0.0f, p.attack);
  const double s = std::max(0.0f, p.sustain);
  const double d = std::max(0.0f, p.decay);
  if (t < a) return static_cast<float>(t / a);
  if (t < a + s) return static_cast<float>(1.0 + p.punch * (1.0 - (t - a) / s));
  if (d <= 0) return 0.0f;
  return static_cast<float>(std::max(0.0, 1.0 - (t - a - s) / d));
}

// The fade at both ends: cubic, so the first and last millisecond stay below -40 dBFS.
float EdgeRamp(std::size_t i, std::size_t length) {
  const double ramp = kEdgeRampSeconds * kSampleRate;
  // Needs i < length, or the unsigned subtraction wraps. The ramp is 220.5 samples long: the first
  // and last samples get 0, sample 110 about an eighth.
  const double fromEdge = static_cast<double>(std::min(i, length - 1 - i));
  if (fromEdge >= ramp) return 1.0f;
  const double x = fromEdge / ramp;
  return static_cast<float>(x * x * x);
}

// Semitones the arpeggio adds at time t.
double ArpeggioSemitones(const SynthParams& p, double t) {
  if (p.arpeggioTime <= 0) return 0;
  const double step = std::floor(t / p.arpeggioTime);
  // Listed notes count from step 0, so the first sounds at once and the last is held. The even
  // steps start after one arpeggioTime: an arpeggio of 4 with 3 steps adds 0, 4, 8, then stays at
  // 12.
  if (!p.arpeggioNotes.empty()) {
    const double last = static_cast<double>(p.arpeggioNotes.size() - 1);
    return p.arpeggioNotes[static_cast<std::size_t>(std::min(step, last))];
  }
  if (step < 1) return 0;
  return std::min(step, static_cast<double>(std::max(1, p.arpeggioSteps))) * p.arpeggio;
}

// Scales samples down to kPeakLevel where they reach above it and stores them.
std::vector<std::int16_t> Quantise(const std::vector<float>& samples) {
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::abs(v));
  // The gain only lowers: a peak of 1.78 is halved, while a quiet sound keeps its level.
  const float gain = peak > kPeakLevel ? kPeakLevel / peak : 1.0f;
  std::vector<std::int16_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float v = Clamp(samples[i] * gain, -1.0f, 1.0f);
    // The cast cuts towards zero, so half a unit is added away from zero first to round to the
    // nearest value.
    out[i] = static_cast<std::int16_t>(v * 32767.0f + (v >= 0 ? 0.5f : -0.5f));
  }
  return out;
}

}  // namespace

float SynthSin(float turns) {
  // The angle is folded into the quarter turns around zero, where the short series is accurate:
  // 0.4 turns becomes 0.1, and 0.9 becomes -0.1, both with the same sine.
  double x = static_cast<double>(turns) - std::floor(static_cast<double>(turns));  // [0, 1)
  if (x > 0.75) x -= 1.0;                                                          // [-0.25, 0.75]
  if (x > 0.25) x = 0.5 - x;                                                       // [-0.25, 0.25]
  const double a = kTwoPi * x;
  const double a2 = a * a;
  // Taylor series to a^11: below 1e-7 off on [-pi/2, pi/2].
  const double r =
      a * (1.0 - a2 / 6.0 * (1.0 - a2 / 20.0 * (1.0 - a2 / 42.0 * (1.0 - a2 / 72.0 * (1.0 - a2 / 110.0)))));
  return static_cast<float>(r);
}

float SynthExp2(float x) {
  const double v = std::clamp(static_cast<double>(x), -60.0, 60.0);
  // Rounding down keeps the fraction positive for negative x too: -0.5 splits into -1 and 0.5,
  // giving 1.41421 / 2 = 0.70711. The series handles the fraction, and ldexp applies the whole
  // power of two.
  const double whole = std::floor(v);
  const double y = (v - whole) * 0.6931471805599453;  // [0, ln 2)
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k <= 10; ++k) {
    term = term * y / k;
    sum += term;
  }
  return static_cast<float>(std::ldexp(sum, static_cast<int>(whole)));
}

std::size_t RenderLength(const SynthParams& p) {
  const double seconds =
      static_cast<double>(std::max(0.0f, p.attack)) + std::max(0.0f, p.sustain) + std::max(0.0f, p.decay);
  // Long envelopes are cut at 30 seconds, which is 1323000 samples. The defaults, 0 + 0.1 + 0.1
  // seconds, give 8820.
  return static_cast<std::size_t>(std::min(seconds, 30.0) * kSampleRate + 0.5);
}

std::vector<std::int16_t> Render(const SynthParams& p) {
  const std::size_t n = RenderLength(p);
  std::vector<float> out(n, 0.0f);
  std::size_t end = n;  // a falling slide may end the sound early
  const double subRate = static_cast<double>(kSampleRate) * kOversample;
  const double dt = 1.0 / subRate;
  NoiseSource noise(p.seed);
  double phase = 0;
  float held = noise.Next();
  bool secondHalf = false;
  float low = 0, band = 0;    // low-pass state (state-variable filter)
  float hpOut = 0, hpIn = 0;  // high-pass state (one pole)
  const float damping = std::max(0.1f, 2.0f * (1.0f - Clamp(p.resonance, 0.0f, 0.95f)));
  // Only a downward slide can end the sound early; without one, a frequency below minFrequency
  // plays on. Once falling, vibrato and arpeggio count as well, since the test uses the final
  // pitch.
  const bool falling = p.slide < 0 || p.slideAccel < 0;
  const float volume = Clamp(p.volume, 0.0f, 1.0f);
  const float noiseMix = Clamp(p.noise, 0.0f, 1.0f);
  float hpAlpha = 0;
  if (p.highPass > 0) {
    const double rc = 1.0 / (kTwoPi * p.highPass);
    hpAlpha = static_cast<float>(rc / (rc + dt));
  }

  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // Slide is a speed in octaves, so acceleration adds half t squared: a slide of -1 takes 440 Hz
    // to 220 Hz after one second.
    double octaves = p.slide * t + 0.5 * p.slideAccel * t * t + ArpeggioSemitones(p, t) / 12.0;
    if (p.vibratoDepth != 0) octaves += p.vibratoDepth / 12.0 * SynthSin(static_cast<float>(p.vibratoRate * t));
    const float f = p.frequency * SynthExp2(static_cast<float>(octaves));
    if (falling && f < p.minFrequency) {  // the rest stays silent
      end = i;
      break;
    }
    const float step = Clamp(f, 0.0f, 20000.0f) * static_cast<float>(dt);
    const float duty = Clamp(p.duty + p.dutySweep * static_cast<float>(t), 0.05f, 0.95f);
    float lpF = 0;
    if (p.lowPass > 0) {
      const float fc = Clamp(p.lowPass * SynthExp2(p.lowPassSweep * static_cast<float>(t)), 10.0f,
                             static_cast<float>(subRate / 6.0));
      // This is 2 sin(pi fc / subRate), as SynthSin counts in turns; the filter runs once per
      // sub-sample, hence the oversampled rate.
      lpF = 2.0f * SynthSin(fc / static_cast<float>(2.0 * subRate));
    }

    float sum = 0;
    for (int k = 0; k < kOversample; ++k) {
      // Phase is accumulated, not computed from time, so a pitch change bends the wave without a
      // jump. A step is at most 20000 / 176400, about 0.11, so neither the half nor the wrap can
      // be missed.
      phase += step;
      if (phase >= 1.0) {
        phase -= std::floor(phase);
        secondHalf = false;
        // The noise wave takes a new level twice per period, so frequency sets its grain: 440 Hz
        // gives 880 levels a second. The draw happens for every waveform and shares its sequence
        // with the mixed-in noise.
        held = noise.Next();
      } else if (!secondHalf && phase >= 0.5) {
        secondHalf = true;
        held = noise.Next();
      }
      const auto ph = static_cast<float>(phase);
      float s = 0;
      switch (p.wave) {
        case Wave::Square: s = ph < duty ? 1.0f : -1.0f; break;
        case Wave::Saw: s = 2.0f * ph - 1.0f; break;
        case Wave::Triangle: s = ph < 0.5f ? 4.0f * ph - 1.0f : 3.0f - 4.0f * ph; break;
        case Wave::Sine: s = SynthSin(ph); break;
        case Wave::Noise: s = held; break;
      }
      if (noiseMix > 0) s = s * (1.0f - noiseMix) + noiseMix * noise.Next();
      if (lpF > 0) {
        low += lpF * band;
        const float high = s - low - damping * band;
        band += lpF * high;
        s = low;
      }
      if (hpAlpha > 0) {
        hpOut = hpAlpha * (hpOut + s - hpIn);
        hpIn = s;
        s = hpOut;
      }
      sum += s;
    }
    out[i] = sum / kOversample * Envelope(p, t) * volume;
  }
  if (end == 0) return std::vector<std::int16_t>(n, 0);

  // Uneven pulses, filters and noise leave an offset that follows the envelope: it is
  // taken out in the envelope's own shape, so the faded ends stay at zero.
  std::vector<float> weight(end);
  double sum = 0, weights = 0;
  for (std::size_t i = 0; i < end; ++i) {
    // The fade is measured to `end`, not `n`, so a sound cut short by its slide also fades out;
    // the samples after it stay zero.
    const float ramp = EdgeRamp(i, end);
    out[i] *= ramp;
    weight[i] = Envelope(p, static_cast<double>(i) / kSampleRate) * ramp;
    sum += out[i];
    weights += weight[i];
  }
  // Subtracting sum / weights times the weight brings the total to zero. One or two samples have
  // only zero weights, which this test keeps from dividing.
  if (weights > 0) {
    const auto offset = static_cast<float>(sum / weights);
    for (std::size_t i = 0; i < end; ++i) out[i] -= offset * weight[i];
  }
  return Quantise(out);
}

double LoopSeconds(const MusicParams& music) {
  std::size_t steps = 0;
  // The longest track sets the loop; shorter ones are silent for the rest. At tempo 120 with 2
  // steps per beat, 16 steps last 4 seconds.
  for (const MusicTrack& track : music.tracks) steps = std::max(steps, track.notes.size());
  const double tempo = std::max(1.0f, music.tempo);
  return static_cast<double>(steps) * 60.0 / tempo / std::max(1, music.stepsPerBeat);
}

std::vector<std::int16_t> Render(const MusicParams& music) {
  const double stepSeconds = 60.0 / std::max(1.0f, music.tempo) / std::max(1, music.stepsPerBeat);
  const auto length = static_cast<std::size_t>(LoopSeconds(music) * kSampleRate + 0.5);
  std::vector<float> mix(length, 0.0f);
  for (const MusicTrack& track : music.tracks) {
    std::map<int, std::vector<std::int16_t>> rendered;  // one rendering per pitch
    for (std::size_t step = 0; step < track.notes.size() && length > 0; ++step) {
      const int note = track.notes[step];
      if (note < 0) continue;
      auto found = rendered.find(note);
      if (found == rendered.end()) {
        SynthParams voice = track.instrument;
        // Twelve semitones double the frequency, from note 69 at 440 Hz: note 60 gives about
        // 261.63 Hz.
        voice.frequency = 440.0f * SynthExp2(static_cast<float>(note - 69) / 12.0f);
        found = rendered.emplace(note, Render(voice)).first;
      }
      // Computed from the step number each time, so rounding does not build up along the loop.
      const auto start = static_cast<std::size_t>(static_cast<double>(step) * stepSeconds * kSampleRate + 0.5);
      const std::vector<std::int16_t>& samples = found->second;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        // The remainder wraps tails to the start, several times if a note outlasts the loop. The
        // sums may exceed 1; Quantise then lowers the whole mix.
        mix[(start + i) % length] += track.volume * static_cast<float>(samples[i]) / 32767.0f;
      }
    }
  }
  return Quantise(mix);
}

bool ParseNote(const std::string& text, int& note) {
  if (text == ".") {
    note = -1;
    return true;
  }
  if (text.size() < 2 || text.size() > 4) return false;
  static constexpr int kOffsets[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = text[0];
  if (letter < 'A' || letter > 'G') return false;
  int value = kOffsets[letter - 'A'];
  std::size_t i = 1;
  if (text[i] == '#') {
    ++value;
    ++i;
  } else if (text[i] == 'b') {
    --value;
    ++i;
  }
  // Exactly one octave digit must remain, and the length is tested first so that "C#" is not read
  // past its end. "Bb5" gives 6 * 12 + 10 = 82. On failure `note` is left untouched.
  if (i + 1 != text.size() || text[i] < '0' || text[i] > '8') return false;
  note = (text[i] - '0' + 1) * 12 + value;  // C4 is 60
  return true;
}

std::uint32_t Checksum(const std::vector<std::int16_t>& samples) {
  std::uint32_t hash = 2166136261u;
  for (const std::int16_t s : samples) {
    // Bytes are split off by value, low one first, so the machine's byte order plays no part.
    const auto u = static_cast<std::uint16_t>(s);
    for (const std::uint8_t byte : {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)}) {
      hash ^= byte;
      hash *= 16777619u;
    }
  }
  return hash;
}

}  // namespace engine::audio
