/*
 * Collects start-up hooks in one process-wide list and runs those of a requested phase, tracing
 * each before its call. Hooks are not marked as done, so running a phase twice runs them twice.
 */
#include "engine/Startup.h"

#include <string>

#include "engine/base/Trace.h"

namespace engine {

namespace {
std::vector<StartupHook>& Registry() {
  // Built on first use, because hooks register during static initialisation, when a
  // namespace-scope vector here might not exist yet.
  static std::vector<StartupHook> hooks;
  return hooks;
}

std::string_view PhaseName(StartupPhase phase) {
  switch (phase) {
    case StartupPhase::BeforeFirstScene: return "beforeFirstScene";
    case StartupPhase::AfterCodeLoaded: return "afterCodeLoaded";
    case StartupPhase::AfterFirstSceneLoaded: return "afterFirstSceneLoaded";
  }
  return "";
}
}  // namespace

bool RegisterStartupHook(StartupPhase phase, std::string_view name, void (*run)()) {
  // The name is kept as a view, so its text must live as long as the list; a string literal does.
  Registry().push_back({phase, name, run});
  return true;
}

const std::vector<StartupHook>& StartupHooks() { return Registry(); }

void RunStartupPhase(StartupPhase phase) {
  // Copy: a hook could register another.
  const auto hooks = Registry();
  // A hook registered during this loop is not run by it, even for the same phase.
  for (const StartupHook& hook : hooks) {
    if (hook.phase != phase) continue;
    // Needs a current engine context; without one, fetching the trace aborts.
    CurrentTrace().Emit("startup", {{"phase", PhaseName(phase)}, {"hook", hook.name}});
    hook.run();
  }
}

}  // namespace engine
