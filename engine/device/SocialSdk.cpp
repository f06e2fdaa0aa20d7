/*
 * Keeps one flag in the run's state; Init sets it before emitting the record, and the flag stops
 * later calls from emitting again.
 */
#include "engine/device/SocialSdk.h"

#include "engine/time/RunContext.h"
#include "engine/base/Trace.h"

namespace engine {

namespace {
struct SocialState {
  bool initialized = false;
};
}  // namespace

bool SocialSdk::IsInitialized() { return RunState<SocialState>().initialized; }

void SocialSdk::Init() {
  SocialState& state = RunState<SocialState>();
  if (state.initialized) return;
  state.initialized = true;
  CurrentTrace().Emit("socialInitialized");
}

}  // namespace engine
