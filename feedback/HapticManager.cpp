/*
 * Forwards each request to the engine's haptics layer as the kind's number together with its name.
 * The two play calls read the Haptics setting anew every time, so a change takes effect from the
 * next call.
 */
#include "feedback/HapticManager.h"

#include "engine/device/Haptics.h"
#include "feedback/FeedbackSettings.h"

namespace DefaultNamespace {

namespace {
constexpr float kContinuousIntensity = 0.4f;
constexpr float kContinuousSharpness = 0.4f;
constexpr float kContinuousSeconds = 5.0f;
}  // namespace

void HapticManager::Init() { engine::Haptics().Init(); }

void HapticManager::Play(HapticKind type) {
  if (!FeedbackSettings::IsOn(FeedbackSetting::Haptics)) return;
  engine::Haptics().Play(static_cast<int>(type), ToString(type));
}

void HapticManager::PlayContinuous(HapticKind type) {
  if (!FeedbackSettings::IsOn(FeedbackSetting::Haptics)) return;
  engine::Haptics().PlayContinuous(static_cast<int>(type), ToString(type), kContinuousIntensity, kContinuousSharpness,
                                   kContinuousSeconds);
}

// Skips the setting check, so a pattern begun before haptics were switched off can still be
// stopped.
void HapticManager::StopContinuous() { engine::Haptics().Stop(); }

}  // namespace DefaultNamespace
