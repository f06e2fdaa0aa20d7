/*
 * Starts one coroutine on the first frame; fired_ is set before the receiver check, so it turns
 * true even without a call.
 */
#include "engine/content/Timeline.h"

#include "engine/base/Log.h"

namespace engine {

void Timeline::OnFirstFrame() { StartRoutine(Play()); }

Task<> Timeline::Play() {
  co_await WaitSeconds{duration};
  fired_ = true;
  if (Behaviour* target = receiver.get(); target && target->IsAlive()) {
    target->CallByName(method);
  } else {
    LogWarning("Timeline on \"" + object().name() + "\" has no receiver for \"" + method + "\"");
  }
}

}  // namespace engine
