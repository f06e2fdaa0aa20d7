#pragma once
// The game's sounds, beside its haptics: a static manager that reads the cue table
// (content "Audio/Cues") and its sound bank, listens to the game's events (the level
// record's states, the tap to start, the finish line, every button, the moments of
// GameMoments) and plays the cue of each through the engine's audio layer. The
// player's "Sound" and "Music" settings switch it off; nothing is played then, so
// nothing reaches the trace either. Content without a cue table is silent.
#include <memory>

#include "engine/Startup.h"
#include "engine/audio/SoundBank.h"
#include "listeners/SoundCues.h"

namespace DefaultNamespace {

class SoundManager {
 public:
  // Uses these cues and this bank from now on (tools, tests); renders the bank.
  static void Use(std::shared_ptr<const SoundCues> cues, std::shared_ptr<engine::audio::SoundBank> bank);
  // The cues and the bank are loaded.
  [[nodiscard]] static bool Ready();
  // Starts the levels' music loop when the setting allows it.
  static void StartMusic();

 private:
  friend struct SoundManagerTestAccess;

  // Subscribes to the game's events and starts loading the cue table; once per run,
  // after the first scene.
  static void Init();

  static inline const bool kInitHook = engine::RegisterStartupHook(engine::StartupPhase::AfterFirstSceneLoaded,
                                                                   "SoundManager.Init", &SoundManager::Init);
};

}  // namespace DefaultNamespace
