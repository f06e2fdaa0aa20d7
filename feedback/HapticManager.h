#pragma once
// The game's only way to haptic feedback: names a kind and asks the device's haptics
// layer to play it once. On a device without haptics every call does nothing; the
// engine's default device puts every request into the trace ("haptic").
#include "engine/Startup.h"
#include "feedback/HapticKind.h"

namespace DefaultNamespace {

class HapticManager {
 public:
  // One-shot pattern, no fallback to the plain vibration motor, no gamepad rumble.
  static void Play(HapticKind type);
  // Intensity 0.4, sharpness 0.4, 5 s; devices without continuous haptics play the
  // one-shot pattern instead.
  static void PlayContinuous(HapticKind type);
  static void StopContinuous();

 private:
  friend struct HapticManagerTestAccess;

  // Starts the device's haptics support; once per run, after the first scene.
  static void Init();

  static inline const bool kInitHook = engine::RegisterStartupHook(engine::StartupPhase::AfterFirstSceneLoaded,
                                                                   "HapticManager.Init", &HapticManager::Init);
};

}  // namespace DefaultNamespace
