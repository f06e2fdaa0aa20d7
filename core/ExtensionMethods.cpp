/*
 * Manages a trigger's listeners through the first entry of each event kind, which adding and
 * removing both look up, and builds colour-tagged text for rich-text labels.
 */
#include "core/ExtensionMethods.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Larkspan {

namespace {
// The result points into the trigger's own list, so it is to be used before that list grows or is
// cleared; null means no entry of the kind.
engine::UiEventTrigger::Entry* FirstOfKind(engine::UiEventTrigger& trigger, engine::UiEventKind kind) {
  auto it = std::find_if(trigger.triggers.begin(), trigger.triggers.end(),
                         [kind](const engine::UiEventTrigger::Entry& e) { return e.kind == kind; });
  return it == trigger.triggers.end() ? nullptr : &*it;
}

int Channel(float value) {
  const float scaled = std::round(value * 255.0f);
  // Written as a negated comparison because NaN compares false with everything and so lands here
  // too, before the cast to int.
  if (!(scaled > 0.0f)) return 0;  // also NaN
  // The cap keeps each channel at two hex digits, so eight digits and the terminator fill hex
  // exactly: 0.5 gives 127.5, rounds to 128 and prints as 80, while 1.2 gives 306 and prints as
  // FF.
  return static_cast<int>(std::min(scaled, 255.0f));
}
}  // namespace

void ExtensionMethods::AddListener(engine::UiEventTrigger& trigger, engine::UiEventKind triggerType, Action action) {
  if (auto* entry = FirstOfKind(trigger, triggerType)) {
    entry->callback.Subscribe(std::move(action));
    return;
  }
  trigger.triggers.push_back({triggerType, {}});
  trigger.triggers.back().callback.Subscribe(std::move(action));
}

void ExtensionMethods::RemoveListener(engine::UiEventTrigger& trigger, engine::UiEventKind triggerType,
                                      const Action& action) {
  if (auto* entry = FirstOfKind(trigger, triggerType)) entry->callback.Unsubscribe(action);
}

void ExtensionMethods::RemoveAllListeners(engine::UiEventTrigger& trigger) { trigger.triggers.clear(); }

std::string ExtensionMethods::WithColor(std::string_view str, const engine::Color& color) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", Channel(color.r), Channel(color.g), Channel(color.b),
                Channel(color.a));
  std::string result = "<color=#";
  result += hex;
  result += '>';
  result += str;
  result += "</color>";
  return result;
}

}  // namespace Larkspan
