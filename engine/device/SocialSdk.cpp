/*
 * Keeps the initialised flag in the engine context's run state, where Init sets it and
 * IsInitialized reads it.
 */
#include "engine/device/SocialSdk.h"

#include "engine/run/RunState.h"
#include "engine/base/Trace.h"

namespace engine {

namespace {
struct SocialState {
  bool initialized = false;
};
const RunStateSlot<SocialState> kSocialState;
}  // namespace

bool SocialSdk::IsInitialized() { return kSocialState.Get().initialized; }

void SocialSdk::Init() {
  SocialState& state = kSocialState.Get();
  // Without this return, a repeated call would put a second record in the trace.
  if (state.initialized) return;
  state.initialized = true;
  CurrentTrace().Emit("socialInitialized");
}

}  // namespace engine
