// The mixer and the audio layer: voices at their volume and pitch, stops, stealing,
// the looping music's fades; every request traced whatever the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/internal/Mixer.h"
#include "engine/base/Log.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::audio::Mixer;
using engine::audio::SoundBuffer;

// Builds a flat sound, so a mixed sample depends on volume and on whether the voice still runs,
// not on the read position.
SoundBuffer Constant(std::int16_t value, std::size_t length, const std::string& name = "c") {
  return SoundBuffer{name, std::vector<std::int16_t>(length, value)};
}

std::vector<float> Mix(Mixer& mixer, int frames) {
  // Prefilled with 99, far outside the audio range, so a frame that Mix fails to write or clear
  // shows up in the checks.
  std::vector<float> out(static_cast<std::size_t>(frames), 99.0f);
  mixer.Mix(out.data(), frames);
  return out;
}

TEST(MixerTest, VoicesAddAtTheirVolumeAndEndWithTheirSamples) {
  Mixer mixer;
  const SoundBuffer a = Constant(16384, 100);  // half of full scale
  const SoundBuffer b = Constant(-8192, 50);
  mixer.Play(a, 1.0f, 1.0f);
  mixer.Play(b, 0.5f, 1.0f);
  EXPECT_EQ(mixer.ActiveVoices(), 2);
  const auto out = Mix(mixer, 120);
  // 16384 / 32768 = 0.5 for a, and -8192 / 32768 * 0.5 = -0.125 for b, which add up to 0.375.
  EXPECT_FLOAT_EQ(out[0], 0.5f - 0.125f);
  EXPECT_FLOAT_EQ(out[60], 0.5f);   // b has ended
  EXPECT_FLOAT_EQ(out[110], 0.0f);  // so has a; the rest is cleared
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST(MixerTest, PitchChangesHowFastASoundIsRead) {
  Mixer mixer;
  SoundBuffer ramp{"ramp", {}};
  // Sample i holds i * 100, so an output value tells which position was read.
  for (int i = 0; i < 100; ++i) ramp.samples.push_back(static_cast<std::int16_t>(i * 100));
  mixer.Play(ramp, 1.0f, 2.0f);
  const auto fast = Mix(mixer, 60);
  // At pitch 2, frame 10 reads position 20, which holds 2000. The 100 samples last 100 / 2 = 50
  // frames, so frame 55 is silent.
  EXPECT_FLOAT_EQ(fast[10], 2000.0f / 32768.0f);  // sample 20
  EXPECT_FLOAT_EQ(fast[55], 0.0f);                // done after 50 frames
  mixer.Play(ramp, 1.0f, 0.5f);
  const auto slow = Mix(mixer, 4);
  // At pitch 0.5, frame 1 reads position 0.5. Interpolating between 0 and 100 gives 50, where
  // picking the nearest sample would give 0 or 100.
  EXPECT_FLOAT_EQ(slow[1], 50.0f / 32768.0f);  // half way between samples 0 and 1
}

TEST(MixerTest, StopEndsOneVoiceAndAFullMixerGivesUpTheVoiceNearestItsEnd) {
  Mixer mixer;
  const SoundBuffer longSound = Constant(100, 10000);
  const SoundBuffer shortSound = Constant(100, 20);
  const auto first = mixer.Play(longSound, 1, 1);
  const auto second = mixer.Play(longSound, 1, 1);
  mixer.Stop(first);
  EXPECT_FALSE(mixer.IsPlaying(first));
  EXPECT_TRUE(mixer.IsPlaying(second));

  mixer.StopAll();
  engine::audio::VoiceId shortest;
  // Fills every voice; number 7 has 20 samples left against 10000 for the others, which makes it
  // the one to give up.
  for (int i = 0; i < Mixer::kVoices; ++i) {
    const auto id = mixer.Play(i == 7 ? shortSound : longSound, 1, 1);
    if (i == 7) shortest = id;
  }
  EXPECT_EQ(mixer.ActiveVoices(), Mixer::kVoices);
  const auto extra = mixer.Play(longSound, 1, 1);
  // The slot is reused, so an id needs more than its slot to tell the old voice from the new one;
  // the checks below rely on that difference.
  EXPECT_EQ(extra.slot, shortest.slot);
  EXPECT_FALSE(mixer.IsPlaying(shortest));  // its id is stale, its slot plays the newcomer
  EXPECT_TRUE(mixer.IsPlaying(extra));
  mixer.Stop(shortest);  // a stale id stops nothing
  EXPECT_TRUE(mixer.IsPlaying(extra));
}

TEST(MixerTest, TheLimiterHoldsEveryVoiceAtFullVolumeBelowThePeakLevelAndLetsGoAfter) {
  Mixer mixer;
  const SoundBuffer loud = Constant(32767, 4410);
  // Unlimited, these voices would add up to almost kVoices times full scale.
  for (int i = 0; i < Mixer::kVoices; ++i) mixer.Play(loud, 1.0f, 1.0f);
  float peak = 0;
  for (const float v : Mix(mixer, 4410)) peak = std::max(peak, std::abs(v));
  EXPECT_LE(peak, engine::audio::kPeakLevel + 1e-6f);
  EXPECT_GT(peak, engine::audio::kPeakLevel * 0.99f);  // turned down to the ceiling, not to silence

  // Half a second later a quiet sound plays at its own level again.
  Mix(mixer, engine::audio::kSampleRate / 2);
  // 3277 / 32768 is about 0.1. A limiter still holding its gain down from the loud passage would
  // give far less.
  const SoundBuffer quiet = Constant(3277, 100);
  mixer.Play(quiet, 1.0f, 1.0f);
  EXPECT_NEAR(Mix(mixer, 1)[0], 0.1f, 0.001f);
}

TEST(MixerTest, MusicLoopsAndFadesBetweenLoops) {
  Mixer mixer;
  SoundBuffer loopA{"a", {}};
  for (int i = 0; i < 10; ++i) loopA.samples.push_back(static_cast<std::int16_t>(i * 1000));
  const SoundBuffer loopB = Constant(3276, 10);
  // A fade time of 0 starts the loop at full volume, so the first frames can be compared exactly.
  mixer.PlayMusic(loopA, 1.0f, 0.0f);
  // 25 frames cover the 10-sample loop two and a half times: frames 3, 13 and 23 all read sample
  // 3.
  const auto first = Mix(mixer, 25);
  EXPECT_FLOAT_EQ(first[3], 3000.0f / 32768.0f);
  EXPECT_FLOAT_EQ(first[13], 3000.0f / 32768.0f);  // round again
  EXPECT_FLOAT_EQ(first[23], 3000.0f / 32768.0f);

  // A fade over 100 samples: a falls while b rises.
  mixer.PlayMusic(loopB, 1.0f, 100.0f / engine::audio::kSampleRate);
  // The fade lasts 100 frames and 200 are mixed, so the last frame lies well after its end.
  const auto fade = Mix(mixer, 200);
  EXPECT_NEAR(fade[199], 3276.0f / 32768.0f, 1e-5);  // only b, at full
  EXPECT_EQ(mixer.music(), &loopB);

  // The gain silences the music without ending it. It goes back to 1 before the stop, so the later
  // silence can come only from StopMusic.
  mixer.SetMusicGain(0.0f);
  EXPECT_FLOAT_EQ(Mix(mixer, 5)[2], 0.0f);
  mixer.SetMusicGain(1.0f);
  mixer.StopMusic(0.0f);
  EXPECT_FLOAT_EQ(Mix(mixer, 5)[2], 0.0f);
  EXPECT_EQ(mixer.music(), nullptr);
}

// Runs the audio functions against a small bank with one sound and one loop, and collects the
// sound and music records they trace.
class AudioLayerTest : public testing_support::EngineFixture {
 protected:
  AudioLayerTest() {
    // Filters by kind so that other engine records do not disturb the counts and indexes.
    engine.trace().AddSink([this](const engine::Json& r) {
      if (r["kind"] == "sound" || r["kind"] == "music") records.push_back(r);
    });
    auto bank = std::make_shared<engine::audio::SoundBank>();
    bank->sounds.push_back({"Blip", {}});
    bank->music.push_back({"Loop", {}});
    // The loop needs at least one track with notes: here a default instrument playing notes 60 and
    // 62.
    bank->music.back().params.tracks.push_back({{}, 1.0f, {60, 62}});
    engine::audio::SetSoundBank(bank);
  }
  std::vector<engine::Json> records;
  engine::LogCapture log;
};

TEST_F(AudioLayerTest, EveryRequestIsTracedAndUnknownNamesWarnOnce) {
  EXPECT_TRUE(engine::audio::Play("Blip", 0.5f, 1.5f));
  EXPECT_FALSE(engine::audio::Play("Blop"));
  EXPECT_FALSE(engine::audio::Play("Blop"));
  EXPECT_TRUE(engine::audio::PlayMusic("Loop", 0.4f, 0.0f));
  // Asking for the loop that is already playing succeeds, but the changed volume alone adds
  // nothing to the trace.
  EXPECT_TRUE(engine::audio::PlayMusic("Loop", 0.6f, 0.0f));  // the same loop: no new record
  engine::audio::StopMusic(0.0f);
  engine::audio::StopMusic(0.0f);  // nothing playing: no record

  // The three records are the Blip, the loop's start and its one effective stop; the refused
  // "Blop" leaves none.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["kind"], "sound");
  EXPECT_EQ(records[0]["name"], "Blip");
  EXPECT_FLOAT_EQ(records[0]["volume"].get<float>(), 0.5f);
  EXPECT_FLOAT_EQ(records[0]["pitch"].get<float>(), 1.5f);
  EXPECT_EQ(records[1]["op"], "play");
  EXPECT_EQ(records[1]["name"], "Loop");
  EXPECT_EQ(records[2]["op"], "stop");
  int warnings = 0;
  for (const auto& entry : log.Entries()) {
    if (entry.text == "No sound named \"Blop\" in the sound bank") ++warnings;
  }
  EXPECT_EQ(warnings, 1);
  // Refused requests do not count as played, so of three Play calls one remains.
  EXPECT_EQ(engine::audio::PlayedCount(), 1u);
  EXPECT_EQ(engine::audio::Device().Name(), "silent");
}

TEST_F(AudioLayerTest, AnInstalledDevicePullsTheMixerWhenPumped) {
  struct CountingDevice : engine::audio::AudioDevice {
    // The engine owns the installed device, so the count lives in the test and is reached through
    // this pointer.
    int* pulls;
    explicit CountingDevice(int* p) : pulls(p) {}
    [[nodiscard]] std::string_view Name() const override { return "counting"; }
    // Pulls one block of 64 frames from the mixer it is handed and counts the call.
    void Pump(Mixer& mixer) override {
      float block[64];
      mixer.Mix(block, 64);
      ++*pulls;
    }
    void SetSuspended(bool) override {}
  };
  // The silent device leaves the mixer alone; one that plays picks up the loop.
  EXPECT_TRUE(engine::audio::PlayMusic("Loop", 0.5f, 0.0f));
  // With the silent device the requests succeed and are remembered or traced, yet no voice starts
  // in the mixer.
  EXPECT_TRUE(engine::audio::Play("Blip"));
  EXPECT_EQ(engine::audio::CurrentMixer().ActiveVoices(), 0);
  EXPECT_EQ(engine::audio::CurrentMixer().music(), nullptr);
  int pulls = 0;
  // Installing a device starts the music asked for earlier. The earlier Blip is not made up for:
  // after the next Play there is one voice, not two.
  engine::audio::SetAudioDevice(std::make_unique<CountingDevice>(&pulls));
  ASSERT_NE(engine::audio::CurrentMixer().music(), nullptr);
  EXPECT_EQ(engine::audio::CurrentMixer().music()->name, "Loop");
  engine::audio::Play("Blip");
  EXPECT_EQ(engine::audio::CurrentMixer().ActiveVoices(), 1);
  engine::audio::Pump();
  EXPECT_EQ(pulls, 1);
  // A new bank silences what played from the old one.
  engine::audio::SetSoundBank(nullptr);
  EXPECT_EQ(engine::audio::CurrentMixer().ActiveVoices(), 0);
  // Without a bank no name can be found, so Play reports false.
  EXPECT_FALSE(engine::audio::Play("Blip"));
  // Null brings the silent device back and drops the pointer to pulls while that variable still
  // exists.
  engine::audio::SetAudioDevice(nullptr);
  EXPECT_EQ(engine::audio::Device().Name(), "silent");
}

}  // namespace
