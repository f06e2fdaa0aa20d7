#pragma once
// Haptics on devices that can only vibrate (the browser's navigator.vibrate): each
// kind plays a pattern of alternating on and off times in milliseconds. Every request
// is traced as the default device traces it, whether or not the device vibrates.
#include <functional>
#include <span>
#include <string_view>

#include "engine/device/Haptics.h"

namespace engine {

// The pattern for a kind, by its name; empty for "None" and names it does not know.
std::span<const int> VibrationPattern(std::string_view kindName);

// The longest continuous vibration asked of the device, in milliseconds.
inline constexpr int kMaxContinuousVibrationMs = 5000;

class VibrationHapticsDevice : public TraceHapticsDevice {
 public:
  // Starts a pattern, replacing the one running; an empty pattern stops it.
  using Vibrate = std::function<void(std::span<const int> pattern)>;

  explicit VibrationHapticsDevice(Vibrate vibrate) : vibrate_(std::move(vibrate)) {}

  void Play(int kind, std::string_view name) override;
  // One pulse as long as asked (at most kMaxContinuousVibrationMs); nothing at zero
  // intensity. A vibration has no sharpness.
  void PlayContinuous(int kind, std::string_view name, float intensity, float sharpness, float seconds) override;
  void Stop() override;

 private:
  Vibrate vibrate_;
};

}  // namespace engine
