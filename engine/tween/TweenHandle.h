#pragma once
// Handles to tweens: what game code keeps in its fields. A handle is safe to keep
// after the tween is gone: every operation on a dead handle does nothing and the
// queries answer false. A handle acts on the current engine's tweens.
//
// Options (SetDelay, SetEase, SetLoops, ...) are read when the tween starts, so set
// them in the expression that creates it. They return the handle for chaining:
//   _twMove = tween::MoveLocalY(node, 0.5f, 1).SetRelative().SetLoops(-1, LoopType::Yoyo);
#include <cstdint>
#include <functional>

#include "engine/tween/internal/TweenCore.h"

namespace engine {

class Object;
class Component;

// The queries and controls every handle has.
class TweenRef {
 public:
  TweenRef() = default;

  // Alive: not killed, not completed and freed. A tween kept after completion
  // (SetAutoKill(false)) stays alive until it is killed.
  [[nodiscard]] bool IsActive() const { return Resolve() != nullptr; }
  // Alive, not paused and not complete (its delay counts as playing).
  [[nodiscard]] bool IsPlaying() const;
  // Reached its end; a kept tween stays complete until it is rewound or restarted.
  [[nodiscard]] bool IsComplete() const;

  // Ends the tween where it stands; the kill callback runs.
  void Kill() const;
  // Jumps to the end: completion callback, then (unless kept) the kill callback.
  void Complete() const;
  void Pause() const;
  // Plays on from where it stands; does nothing to a complete tween.
  void Play() const;
  // Back to the start values and paused; with includeDelay the delay is waited again.
  void Rewind(bool includeDelay = true) const;
  // Rewind, then play.
  void Restart(bool includeDelay = true) const;

  friend bool operator==(const TweenRef& a, const TweenRef& b) {
    return a.core_ == b.core_ && a.generation_ == b.generation_ && a.serial_ == b.serial_;
  }

 protected:
  explicit TweenRef(detail::TweenCore* core);
  // The live tween, or null. A tween whose target is gone is dropped here.
  [[nodiscard]] detail::TweenCore* Resolve() const;

  template <class F>
  void Configure(F&& change) const {
    if (detail::TweenCore* core = Resolve()) change(*core);
  }

 private:
  template <class Self>
  friend class TweenOptions;
  friend class SequenceHandle;

  detail::TweenCore* core_ = nullptr;
  std::uint32_t generation_ = 0;
  std::uint32_t serial_ = 0;
};

// Fluent options, returning the handle's own type.
template <class Self>
class TweenOptions : public TweenRef {
 public:
  TweenOptions() = default;
  explicit TweenOptions(detail::TweenCore* core) : TweenRef(core) {}
  TweenOptions(const TweenRef& other) : TweenRef(other) {}  // NOLINT(google-explicit-constructor)

  Self SetDelay(float seconds) {
    Configure([&](detail::TweenCore& c) { c.delay = seconds > 0 ? seconds : 0; });
    return self();
  }
  // Ease::Default takes the library's default easing.
  Self SetEase(Ease ease);
  // `count` plays in all (a yoyo there and back is 2); -1 or below is endless, 0 is 1.
  Self SetLoops(int count, LoopType type = LoopType::Restart) {
    Configure([&](detail::TweenCore& c) {
      c.loops = count < 0 ? -1 : (count == 0 ? 1 : count);
      c.loopType = type;
    });
    return self();
  }
  // The target is an offset from the value at the tween's start (after its delay).
  Self SetRelative(bool relative = true) {
    Configure([&](detail::TweenCore& c) { c.relative = relative; });
    return self();
  }
  // With false the tween is kept after completion, to be rewound or restarted.
  Self SetAutoKill(bool autoKill) {
    Configure([&](detail::TweenCore& c) { c.autoKill = autoKill; });
    return self();
  }
  // Rounds tweened positions and floats to whole numbers.
  Self SetSnapping(bool snapping = true) {
    Configure([&](detail::TweenCore& c) { c.snapping = snapping; });
    return self();
  }
  // Advance with unscaled time instead of game time.
  Self SetUnscaledTime(bool unscaled = true) {
    Configure([&](detail::TweenCore& c) { c.unscaled = unscaled; });
    return self();
  }
  Self SetPaused(bool paused = true) {
    Configure([&](detail::TweenCore& c) { c.playing = !paused; });
    return self();
  }
  // Binds the tween to an object or component: it dies, silently, with it.
  Self SetLink(const Object& object);
  Self SetLink(const Component& component);

  // When the tween starts (after its delay), once.
  Self OnStart(std::function<void()> callback) { return SetCallback(&detail::TweenCore::onStart, std::move(callback)); }
  // After every step that wrote a value.
  Self OnUpdate(std::function<void()> callback) {
    return SetCallback(&detail::TweenCore::onUpdate, std::move(callback));
  }
  // When it reaches its end (each time, for a kept tween that is replayed).
  Self OnComplete(std::function<void()> callback) {
    return SetCallback(&detail::TweenCore::onComplete, std::move(callback));
  }
  // Once, when the tween dies: killed, or completed without being kept.
  Self OnKill(std::function<void()> callback) { return SetCallback(&detail::TweenCore::onKill, std::move(callback)); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  Self SetCallback(std::function<void()> detail::TweenCore::*slot, std::function<void()> callback) {
    Configure([&](detail::TweenCore& c) { c.*slot = std::move(callback); });
    return self();
  }
};

class TweenHandle : public TweenOptions<TweenHandle> {
 public:
  TweenHandle() = default;
  explicit TweenHandle(detail::TweenCore* core) : TweenOptions(core) {}
  // Any handle, a sequence's too, can be kept as a plain tween handle.
  TweenHandle(const TweenRef& other) : TweenOptions(other) {}  // NOLINT(google-explicit-constructor)
};

class SequenceHandle : public TweenOptions<SequenceHandle> {
 public:
  SequenceHandle() = default;
  explicit SequenceHandle(detail::TweenCore* core) : TweenOptions(core) {}

  // Adds `tween` at the end of the timeline. A tween joins one sequence only, before
  // it starts and before the sequence starts; anything else is refused with an error.
  SequenceHandle Append(const TweenRef& tween);
  // Adds `tween` at the time of the tween added last.
  SequenceHandle Join(const TweenRef& tween);
  // Adds `tween` at `seconds` from the start of the timeline.
  SequenceHandle Insert(float seconds, const TweenRef& tween);
  // Adds empty time at the end of the timeline.
  SequenceHandle AppendInterval(float seconds);

 private:
  SequenceHandle Add(double at, const TweenRef& tween);
};

}  // namespace engine
