/*
 * Fires a button: the press event shared by all buttons first, then the button's own onClick, then
 * the method bound by name.
 */
#include "engine/ui/Button.h"

#include "engine/run/RunState.h"
#include "engine/base/Log.h"
#include "engine/ui/BoundMethods.h"

namespace engine::ui {

namespace {
struct ButtonEvents {
  Event<Button&> pressed;
};
const RunStateSlot<ButtonEvents> kButtonEvents;
}  // namespace

Event<Button&>& ButtonPressed() { return kButtonEvents.Get().pressed; }

void Button::Click() {
  if (!interactable) return;
  ButtonPressed().Raise(*this);
  onClick.Raise();
  if (method.empty()) return;
  // Resolved only after the handlers above have run, so a receiver they destroyed is caught here.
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
