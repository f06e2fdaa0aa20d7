#pragma once
// The sound synthesiser: a sound is a handful of numbers (a waveform, an envelope, a
// pitch slide, vibrato, an arpeggio step, noise, filters) rendered to 16-bit samples
// when the content loads. Only + - * / and sqrt are used on the samples' path, never
// the C library's sin, exp or pow, so the desktop and the web build render the very
// same samples.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::audio {

inline constexpr int kSampleRate = 44100;

enum class Wave { Square, Saw, Triangle, Sine, Noise };

struct SynthParams {
  Wave wave = Wave::Square;
  float frequency = 440;    // Hz at the start
  float slide = 0;          // octaves per second
  float slideAccel = 0;     // octaves per second, per second
  float minFrequency = 20;  // the sound stops when the slide falls below it
  float vibratoDepth = 0;   // semitones
  float vibratoRate = 0;    // Hz
  float arpeggio = 0;       // semitones added once `arpeggioTime` has passed
  float arpeggioTime = 0;   // seconds; 0: no step
  int arpeggioSteps = 1;    // the step repeats every arpeggioTime, this many times
  // Semitones above `frequency`, one per arpeggioTime (a broken chord); when given, it
  // replaces the even steps of `arpeggio`.
  std::vector<float> arpeggioNotes;
  float duty = 0.5f;       // square waves: share of the period that is high
  float dutySweep = 0;     // change of the duty per second
  float noise = 0;         // white noise mixed into any wave, 0 to 1
  float attack = 0;        // seconds of rise
  float sustain = 0.1f;    // seconds at full level
  float punch = 0;         // extra level at the start of the sustain, falling to none
  float decay = 0.1f;      // seconds of fall
  float lowPass = 0;       // cutoff in Hz, 0: off
  float lowPassSweep = 0;  // octaves per second
  float resonance = 0;     // 0 to 0.95
  float highPass = 0;      // cutoff in Hz, 0: off
  float volume = 0.5f;     // 0 to 1
  std::uint32_t seed = 1;  // the noise's sequence
};

// The loudest sample of any rendered sound or loop: -1 dBFS, headroom for the mix and
// for the device's resampling.
inline constexpr float kPeakLevel = 0.89f;
// Every sound fades in and out over this many seconds, so that none clicks.
inline constexpr double kEdgeRampSeconds = 0.005;

// Samples of a whole sound, mono at kSampleRate: no DC offset, faded in and out, its
// peak at most kPeakLevel.
std::vector<std::int16_t> Render(const SynthParams& params);
// Number of samples the envelope lasts.
std::size_t RenderLength(const SynthParams& params);

// A loop of notes played by instruments; the tails of notes at the end of the loop
// wrap round to its start, so it repeats without a seam.
struct MusicTrack {
  SynthParams instrument;  // its frequency is replaced by each note's
  float volume = 1;
  std::vector<int> notes;  // MIDI note numbers per step, -1 a rest
};
struct MusicParams {
  float tempo = 120;  // beats per minute
  int stepsPerBeat = 2;
  std::vector<MusicTrack> tracks;
};
std::vector<std::int16_t> Render(const MusicParams& music);
// Seconds per loop.
double LoopSeconds(const MusicParams& music);

// Reads a note name: "C4", "F#3", "Bb5" (octave 4 holds A 440 Hz); "." is a rest (-1).
// Returns false for anything else.
bool ParseNote(const std::string& text, int& note);

// The deterministic maths the synthesiser uses, exposed for tests.
float SynthSin(float turns);  // sin(2 pi turns)
float SynthExp2(float x);     // 2^x
// FNV-1a over the samples' bytes, little-endian: the same on every build.
std::uint32_t Checksum(const std::vector<std::int16_t>& samples);

}  // namespace engine::audio
