#pragma once
// Haptic feedback: the device layer under the game's haptics. A kind is passed as its
// integer (the numbering of the game's haptic kinds) and its name. The default device
// plays nothing and puts every request into the trace as a record of kind "haptic":
//   {"kind": "haptic", "op": "play", "haptic": "LightImpact", "value": 4}
// with "op" one of "init", "play", "playContinuous", "stop" ("haptic" and "value" only
// where a kind is given). A front-end with real haptics installs its own device.
#include <memory>
#include <string_view>

namespace engine {

class HapticsDevice {
 public:
  virtual ~HapticsDevice() = default;
  // Starts the device's haptics support; once per run.
  virtual void Init() = 0;
  // Plays a one-shot pattern once and returns at once.
  virtual void Play(int kind, std::string_view name) = 0;
  // A continuous haptic; devices without one play the one-shot pattern instead.
  virtual void PlayContinuous(int kind, std::string_view name, float intensity, float sharpness, float seconds) = 0;
  // Stops a running continuous haptic.
  virtual void Stop() = 0;
};

// Plays nothing; traces every request.
class TraceHapticsDevice : public HapticsDevice {
 public:
  void Init() override;
  void Play(int kind, std::string_view name) override;
  void PlayContinuous(int kind, std::string_view name, float intensity, float sharpness, float seconds) override;
  void Stop() override;
};

// The current engine's haptics device (a TraceHapticsDevice unless one was installed).
HapticsDevice& Haptics();
// Installs a device for the current engine; null puts the tracing default back.
void SetHapticsDevice(std::unique_ptr<HapticsDevice> device);

}  // namespace engine
