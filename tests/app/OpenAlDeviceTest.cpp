// The OpenAL device on OpenAL Soft's file-writing backend: what the mixer plays is what
// reaches the output, and a suspended device sends nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/openal/OpenAlDevice.h"
#include "tests/support/EngineFixture.h"

namespace {

// The backend's file: a WAV header of 44 bytes (or more), then float stereo frames.
std::vector<float> ReadFloatFrames(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples;
  const std::string text(bytes.begin(), bytes.end());
  const auto data = text.find("data");
  if (data == std::string::npos) return samples;
  for (std::size_t at = data + 8; at + 4 <= bytes.size(); at += 4) {
    float v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    samples.push_back(v);
  }
  return samples;
}

float Peak(const std::vector<float>& s) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  return peak;
}

class OpenAlDeviceTest : public testing_support::EngineFixture {
 protected:
  OpenAlDeviceTest() {
    const auto config = folder.path() / "alsoft.conf";
    std::ofstream(config) << "[general]\ndrivers = wave\n[wave]\nfile = " << output.string() << "\n";
    ::setenv("ALSOFT_CONF", config.c_str(), 1);
  }
  ~OpenAlDeviceTest() override { ::unsetenv("ALSOFT_CONF"); }

  // Pumps the device for `seconds` of real time, as a front-end does once a frame.
  void PumpFor(engine::audio::AudioDevice& device, engine::audio::Mixer& mixer, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      device.Pump(mixer);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::filesystem::path output = folder.path() / "out.wav";
};

TEST_F(OpenAlDeviceTest, WhatTheMixerPlaysReachesTheOutputAndASuspendedDeviceIsQuiet) {
  std::string error;
  auto device = engine::audio::OpenAlDevice::Open(error);
  if (!device) GTEST_SKIP() << "OpenAL Soft has no file backend here: " << error;
  engine::audio::Mixer mixer;
  const engine::audio::SoundBuffer loud{"loud", std::vector<std::int16_t>(engine::audio::kSampleRate, 16384)};
  mixer.Play(loud, 1.0f, 1.0f);  // half of full scale for a second
  PumpFor(*device, mixer, 0.4);
  device->SetSuspended(true);
  mixer.StopAll();
  PumpFor(*device, mixer, 0.2);
  device.reset();  // closes the file

  const auto samples = ReadFloatFrames(output);
  ASSERT_GT(samples.size(), 4410u) << "the backend wrote " << samples.size() << " samples";
  EXPECT_NEAR(Peak(samples), 0.5f, 0.02f);
  // The last 50 ms came after the device was suspended (the sound had 0.6 s to go).
  const std::vector<float> tail(samples.end() - 4410, samples.end());
  EXPECT_EQ(Peak(tail), 0.0f);
}

}  // namespace
