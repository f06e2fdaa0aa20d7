#pragma once
// UI model: a button. A tap or click on its rectangle (the object's RectPlacement,
// under a Canvas that passes pointer input on) fires it: `onClick` runs, then the
// bound method: `method` on `target`, by name, like a content timeline; with
// `hasArgument` the method takes `argument` (see BoundMethods.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Event.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine::ui {

class Button : public Component {
 public:
  bool interactable = true;
  Ref<Behaviour> target;
  std::string method;
  bool hasArgument = false;
  std::int32_t argument = 0;
  // The sound cue a press is heard as, by the game's name for it; empty: none (a
  // button whose press is heard through what it starts).
  std::string clickCue = "Button";
  Event<> onClick;

  // Fires the button as a tap does; nothing when it is not interactable.
  void Click();

  [[nodiscard]] std::string_view TypeName() const override { return "Button"; }
};

// Raised for every button of the current engine that fires, before its own onClick:
// one place to hear every press (the game plays its `clickCue`).
Event<Button&>& ButtonPressed();

}  // namespace engine::ui
