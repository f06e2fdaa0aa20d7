/*
 * Replays the reports queued between frames into the pointer states of one frame. BeginFrame first
 * drops pointers released last frame and clears the rest's movement, then applies the queue in
 * arrival order. New presses go at the end of the list, which keeps it oldest first.
 */
#include "engine/input/PointerInput.h"

#include <algorithm>

namespace engine {

const Pointer* PointerInput::Find(int id) const {
  for (const Pointer& p : pointers_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

Pointer* PointerInput::FindMutable(int id) {
  for (Pointer& p : pointers_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

void PointerInput::BeginFrame() {
  // Pointers released last frame are gone; the others start the frame at rest.
  std::erase_if(pointers_, [](const Pointer& p) { return p.releasedThisFrame; });
  for (Pointer& p : pointers_) {
    p.delta = Vec2(0.0f);
    p.pressedThisFrame = false;
  }
  events_.swap(queued_);
  queued_.clear();
  for (const PointerEvent& e : events_) {
    lastPosition_ = e.position;
    Pointer* p = FindMutable(e.id);
    switch (e.phase) {
      case PointerPhase::Down:
        if (p && !p->releasedThisFrame) break;  // already down: a repeated press is ignored
        pointers_.push_back({e.id, e.position, e.position, Vec2(0.0f), true, false, nextPressOrder_++});
        break;
      case PointerPhase::Move:
        if (p && !p->releasedThisFrame) {
          // Moves within a frame add up: x going from 10 to 14 to 11 gives a delta of 1.
          p->delta += e.position - p->position;
          p->position = e.position;
        }
        break;
      case PointerPhase::Up:
        if (p && !p->releasedThisFrame) {
          p->delta += e.position - p->position;
          p->position = e.position;
          // The pointer stays listed until the next BeginFrame, so a tap shorter than a frame is
          // still seen.
          p->releasedThisFrame = true;
        }
        break;
    }
  }
}

}  // namespace engine
