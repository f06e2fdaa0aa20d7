#include "engine/audio/openal/OpenAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdlib>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define LEDGER_QUIET_ALSA 1
#endif

// Stereo buffers go to the left and right outputs as they are, unpanned, where the
// implementation offers it (OpenAL Soft); emscripten's OpenAL plays them so anyway.
#ifndef AL_DIRECT_CHANNELS_SOFT
#define AL_DIRECT_CHANNELS_SOFT 0x1033
#endif

namespace engine::audio {

namespace {

#ifdef LEDGER_QUIET_ALSA
// ALSA's error handler type and setter, looked up at run time: OpenAL Soft brings
// ALSA in (linked or loaded), the game does not link it itself.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// Without a sound card ALSA writes a line for each step of the default device's
// configuration that fails, and OpenAL Soft one more, before the open fails; the
// caller says in one line that the game plays silent. Both stay quiet while the
// device opens and its context is made. A user who sets ALSOFT_LOGLEVEL asked for the libraries' messages
// and gets them all.
class QuietDeviceOpening {
 public:
  QuietDeviceOpening() {
    static const bool userAsked = std::getenv("ALSOFT_LOGLEVEL") != nullptr;
    if (userAsked) return;
    // OpenAL Soft reads it once, at its first call.
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
#ifdef LEDGER_QUIET_ALSA
    alsa_ = ::dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa_) setHandler_ = reinterpret_cast<AlsaSetErrorHandler>(::dlsym(alsa_, "snd_lib_error_set_handler"));
    if (setHandler_) setHandler_(IgnoreAlsaError);
#endif
  }
  ~QuietDeviceOpening() {
#ifdef LEDGER_QUIET_ALSA
    // ALSA's own handler again: what goes wrong while the game plays is worth reading.
    if (setHandler_) setHandler_(nullptr);
    if (alsa_) ::dlclose(alsa_);
#endif
  }
  QuietDeviceOpening(const QuietDeviceOpening&) = delete;
  QuietDeviceOpening& operator=(const QuietDeviceOpening&) = delete;

 private:
#ifdef LEDGER_QUIET_ALSA
  void* alsa_ = nullptr;
  AlsaSetErrorHandler setHandler_ = nullptr;
#endif
};

}  // namespace

struct OpenAlDevice::Handles {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ALuint source = 0;
  ALuint buffers[kBuffers] = {};
};

std::unique_ptr<OpenAlDevice> OpenAlDevice::Open(std::string& error) {
  const QuietDeviceOpening quiet;
  auto al = std::make_unique<Handles>();
  al->device = alcOpenDevice(nullptr);
  if (!al->device) {
    error = "no audio output device";
    return nullptr;
  }
  al->context = alcCreateContext(al->device, nullptr);
  if (!al->context || !alcMakeContextCurrent(al->context)) {
    error = "the audio output cannot be used";
    if (al->context) alcDestroyContext(al->context);
    alcCloseDevice(al->device);
    return nullptr;
  }
  alGetError();
  alGenSources(1, &al->source);
  alGenBuffers(kBuffers, al->buffers);
  if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(al->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  if (alGetError() != AL_NO_ERROR) {
    error = "the audio output has no source to stream to";
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(al->context);
    alcCloseDevice(al->device);
    return nullptr;
  }
  return std::unique_ptr<OpenAlDevice>(new OpenAlDevice(std::move(al)));
}

OpenAlDevice::OpenAlDevice(std::unique_ptr<Handles> handles) : al_(std::move(handles)) {}

OpenAlDevice::~OpenAlDevice() {
  alSourceStop(al_->source);
  alSourcei(al_->source, AL_BUFFER, 0);
  alDeleteSources(1, &al_->source);
  alDeleteBuffers(kBuffers, al_->buffers);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(al_->context);
  alcCloseDevice(al_->device);
}

void OpenAlDevice::Fill(unsigned buffer, Mixer& mixer) {
  mixer.Mix(mix_, kBufferFrames);
  // The mono mix on both channels: a mono buffer would be panned to the middle, lower.
  for (int i = 0; i < kBufferFrames; ++i) {
    const float v = std::clamp(mix_[i], -1.0f, 1.0f);
    pcm_[2 * i] = pcm_[2 * i + 1] = static_cast<short>(v * 32767.0f);
  }
  alBufferData(buffer, AL_FORMAT_STEREO16, pcm_, static_cast<ALsizei>(sizeof(pcm_)), kSampleRate);
}

void OpenAlDevice::Pump(Mixer& mixer) {
  if (suspended_) return;
  if (!started_) {
    // The whole queue at once, then only what has been played.
    for (ALuint buffer : al_->buffers) Fill(buffer, mixer);
    alSourceQueueBuffers(al_->source, kBuffers, al_->buffers);
    alSourcePlay(al_->source);
    started_ = true;
    return;
  }
  ALint processed = 0;
  alGetSourcei(al_->source, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0; --processed) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(al_->source, 1, &buffer);
    Fill(buffer, mixer);
    alSourceQueueBuffers(al_->source, 1, &buffer);
  }
  // A queue that ran dry (a long frame) stops the source: start it again.
  ALint state = AL_PLAYING;
  alGetSourcei(al_->source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) alSourcePlay(al_->source);
}

void OpenAlDevice::SetSuspended(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  if (!started_) return;
  if (suspended) {
    alSourcePause(al_->source);
  } else {
    alSourcePlay(al_->source);
  }
}

}  // namespace engine::audio
