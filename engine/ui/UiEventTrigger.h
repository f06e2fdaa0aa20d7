#pragma once
// A UI event trigger: an ordered list of entries, each an event kind with a list of
// callbacks. When a UI event reaches the component, the callbacks of every entry of
// that kind run with the event's data.
#include <vector>

#include "engine/base/Event.h"
#include "engine/base/MathUtil.h"
#include "engine/scene/Object.h"

namespace engine {

enum class UiEventKind {
  PointerEnter,
  PointerExit,
  PointerDown,
  PointerUp,
  PointerClick,
  Drag,
  Drop,
  Scroll,
  UpdateSelected,
  Select,
  Deselect,
  Move,
  InitializePotentialDrag,
  BeginDrag,
  EndDrag,
  Submit,
  Cancel,
};

struct UiEventData {
  UiEventKind kind = UiEventKind::PointerClick;
  Vec2 position{0.0f};  // screen position in pixels
  Vec2 delta{0.0f};
};

class UiEventTrigger : public Component {
 public:
  struct Entry {
    UiEventKind kind;
    Event<UiEventData&> callback;
  };

  std::vector<Entry> triggers;

  // Entries added by a callback take part from the next event on.
  void Dispatch(UiEventData& data) const {
    const std::size_t count = triggers.size();
    for (std::size_t i = 0; i < count && i < triggers.size(); ++i) {
      if (triggers[i].kind != data.kind) continue;
      const Event<UiEventData&> callbacks = triggers[i].callback;  // shares the list; safe if triggers grow
      callbacks.Raise(data);
    }
  }
  [[nodiscard]] std::string_view TypeName() const override { return "UiEventTrigger"; }
};

}  // namespace engine
