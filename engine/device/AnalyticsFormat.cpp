/*
 * Finds an event's kind by exact name in the shared table and checks the form of batch, player and
 * session ids.
 */
#include "engine/device/AnalyticsFormat.h"

namespace engine::analytics {

const EventKind* FindEventKind(std::string_view name) {
  for (const EventKind& kind : kEventKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

bool IsHexId(std::string_view text) {
  return text.size() == kHexIdDigits && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace engine::analytics
