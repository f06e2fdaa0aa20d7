#pragma once
// Pointer input: fingers on a touch screen, or the mouse as finger 0. Front-ends (the
// window, the browser, a steering script in headless runs) report presses, moves and
// releases between frames; the engine turns them into this frame's state at the start
// of every frame, so every behaviour of a frame sees the same input.
//
// Positions are screen pixels with the origin at the bottom left, y up.
#include <cstdint>
#include <vector>

#include "engine/base/MathUtil.h"

namespace engine {

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  int id = 0;
  Vec2 position{0.0f};
};

struct Pointer {
  int id = 0;
  Vec2 position{0.0f};
  Vec2 pressPosition{0.0f};
  // Movement since the previous frame.
  Vec2 delta{0.0f};
  bool pressedThisFrame = false;
  bool releasedThisFrame = false;
  std::uint64_t pressOrder = 0;  // smaller is older
};

class PointerInput {
 public:
  // Reports from the front-end; they take effect at the next frame.
  void Press(int id, Vec2 position) { queued_.push_back({PointerPhase::Down, id, position}); }
  void MoveTo(int id, Vec2 position) { queued_.push_back({PointerPhase::Move, id, position}); }
  void Release(int id, Vec2 position) { queued_.push_back({PointerPhase::Up, id, position}); }

  // Called by the engine at the start of a frame.
  void BeginFrame();

  // Pointers that are down this frame, or were released during it, oldest press first.
  [[nodiscard]] const std::vector<Pointer>& pointers() const { return pointers_; }
  // This frame's reports, in the order they arrived.
  [[nodiscard]] const std::vector<PointerEvent>& events() const { return events_; }
  [[nodiscard]] const Pointer* Find(int id) const;
  // The latest known position of any pointer (the mouse position when one is used).
  [[nodiscard]] Vec2 position() const { return lastPosition_; }

 private:
  Pointer* FindMutable(int id);

  std::vector<PointerEvent> queued_;
  std::vector<PointerEvent> events_;
  std::vector<Pointer> pointers_;
  Vec2 lastPosition_{0.0f};
  std::uint64_t nextPressOrder_ = 0;
};

}  // namespace engine
