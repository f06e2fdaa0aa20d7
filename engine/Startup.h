#pragma once
// Start-up hooks: functions that run once per run without a caller in the game's
// code. Code registers them at static initialisation; the platform layer runs the
// phases in order.
#include <string_view>
#include <vector>

namespace engine {

enum class StartupPhase {
  BeforeFirstScene,       // the earliest point: before the first scene is loaded
  AfterCodeLoaded,        // once all code is loaded, still before the first scene
  AfterFirstSceneLoaded,  // once the first scene has been loaded
};

struct StartupHook {
  StartupPhase phase;
  std::string_view name;
  void (*run)();
};

// Returns true so that it can initialise a static flag.
bool RegisterStartupHook(StartupPhase phase, std::string_view name, void (*run)());
const std::vector<StartupHook>& StartupHooks();
// Runs every hook of the phase, in the order they were registered.
void RunStartupPhase(StartupPhase phase);

}  // namespace engine
