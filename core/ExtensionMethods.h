#pragma once
// Small helpers for UI code: listeners of a UI event trigger by event kind, and a
// colour tag of the rich-text markup.
#include <string>
#include <string_view>

#include "engine/base/Color.h"
#include "engine/ui/UiEventTrigger.h"

namespace Larkspan {

class ExtensionMethods {
 public:
  using Action = engine::Delegate<engine::UiEventData&>;

  // Adds to the first entry of that kind, or appends a new entry when there is none.
  static void AddListener(engine::UiEventTrigger& trigger, engine::UiEventKind triggerType, Action action);
  // Removes from the first entry of that kind; an emptied entry stays.
  static void RemoveListener(engine::UiEventTrigger& trigger, engine::UiEventKind triggerType, const Action& action);
  static void RemoveAllListeners(engine::UiEventTrigger& trigger);
  // "<color=#RRGGBBAA>" + str + "</color>", channels rounded from 0..1 to 0..255.
  static std::string WithColor(std::string_view str, const engine::Color& color);
};

}  // namespace Larkspan
