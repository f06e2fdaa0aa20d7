#pragma once
// The audio device that plays: OpenAL (OpenAL Soft on the desktop, emscripten's
// OpenAL over the page's Web Audio in the browser). One streaming source plays a
// queue of short buffers; Pump() refills the ones played, from the mixer, on the
// thread that runs the game, so nothing is shared with the device's own thread.
#include <memory>
#include <string>

#include "engine/audio/Audio.h"

namespace engine::audio {

class OpenAlDevice : public AudioDevice {
 public:
  static constexpr int kBufferFrames = 1024;  // 23 ms at 44.1 kHz
  static constexpr int kBuffers = 4;

  // The default output; null (and why, in `error`) when there is none.
  static std::unique_ptr<OpenAlDevice> Open(std::string& error);
  ~OpenAlDevice() override;
  OpenAlDevice(const OpenAlDevice&) = delete;
  OpenAlDevice& operator=(const OpenAlDevice&) = delete;

  [[nodiscard]] std::string_view Name() const override { return "openal"; }
  void Pump(Mixer& mixer) override;
  void SetSuspended(bool suspended) override;

 private:
  struct Handles;
  explicit OpenAlDevice(std::unique_ptr<Handles> handles);
  void Fill(unsigned buffer, Mixer& mixer);

  std::unique_ptr<Handles> al_;
  bool suspended_ = false;
  bool started_ = false;
  float mix_[kBufferFrames] = {};
  short pcm_[2 * kBufferFrames] = {};  // stereo frames
};

}  // namespace engine::audio
