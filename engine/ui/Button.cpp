/*
 * Announces a press to the shared listeners, then to the button's own, and only then calls its
 * bound method.
 */
#include "engine/ui/Button.h"

#include "engine/time/RunContext.h"
#include "engine/base/Log.h"
#include "engine/ui/BoundMethods.h"

namespace engine::ui {

namespace {
struct ButtonEvents {
  Event<Button&> pressed;
};
}  // namespace

Event<Button&>& ButtonPressed() { return RunState<ButtonEvents>().pressed; }

void Button::Click() {
  if (!interactable) return;
  ButtonPressed().Raise(*this);
  onClick.Raise();
  if (method.empty()) return;
  // Resolved after both events, so a receiver that a listener has just destroyed is caught below.
  Behaviour* receiver = target.get();
  if (!receiver || !receiver->IsAlive()) {
    LogWarning("Button on \"" + object().name() + "\" has no receiver for \"" + method + "\"");
    return;
  }
  if (hasArgument) {
    CallWithInt(*receiver, method, argument);
  } else {
    receiver->CallByName(method);
  }
}

}  // namespace engine::ui
