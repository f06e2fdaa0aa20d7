#pragma once
// The state of one tween, shared by every kind: options, progress through delay and
// loops, callbacks. Internal to the tweening library; game code holds a TweenHandle.
//
// Time model: after its delay a tween plays `loops` loops of `duration` seconds each.
// Progress is kept as (loop index, seconds into the loop), so endless tweens keep
// full precision however long they run.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/tween/Ease.h"
#include "engine/tween/internal/TweenLink.h"

namespace engine {

// How a tween repeats. A loop is one play of the tween, from its start value to its
// end value; SetLoops(n) plays it n times in all. A yoyo there and back is 2 loops.
enum class LoopType {
  Restart,      // every loop starts again from the start value
  Yoyo,         // every second loop plays backwards, from the end value to the start
  Incremental,  // every loop goes on from where the one before ended
};

class TweenManager;

namespace detail {

class TweenCore;
class SequenceCore;

class TweenPoolBase {
 public:
  virtual ~TweenPoolBase() = default;
  virtual void Release(TweenCore* tween) = 0;
  [[nodiscard]] virtual std::size_t capacity() const = 0;
};

class TweenCore {
 public:
  TweenCore() = default;
  virtual ~TweenCore() = default;
  TweenCore(const TweenCore&) = delete;
  TweenCore& operator=(const TweenCore&) = delete;

  // Options, read when the tween starts.
  float delay = 0;
  float duration = 0;
  int loops = 1;  // plays in all; -1 endless
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool relative = false;
  bool autoKill = true;
  bool snapping = false;
  bool unscaled = false;
  TweenLink link;
  std::function<void()> onStart;
  std::function<void()> onUpdate;
  std::function<void()> onComplete;
  std::function<void()> onKill;

  // Bookkeeping of the manager.
  TweenManager* manager = nullptr;
  TweenPoolBase* pool = nullptr;
  SequenceCore* parent = nullptr;  // set while nested in a sequence
  std::uint32_t generation = 1;    // changes when the tween dies; handles compare it
  std::int64_t createdFrame = 0;

  // Progress.
  bool playing = true;
  bool started = false;  // start values captured (after the delay)
  bool complete = false;
  bool killed = false;
  double delayElapsed = 0;
  std::int64_t loop = 0;    // index of the current loop
  double loopTime = 0;      // seconds into the current loop
  std::uint32_t stamp = 0;  // changes on every jump, restart and kill

  // Where a nested tween stands on its sequence's timeline.
  enum class Place : std::uint8_t { Before, Inside, After };
  Place place = Place::Before;

  [[nodiscard]] bool TargetAlive() const { return link.Alive(); }
  // Loops as played inside a sequence: an endless tween plays once there.
  [[nodiscard]] int LoopsInSequence() const { return loops < 0 ? 1 : loops; }
  // Delay plus every loop, as a sequence places it.
  [[nodiscard]] double Length() const { return delay + static_cast<double>(duration) * LoopsInSequence(); }
  // The loop time that stands for "at the end of a loop". Zero-length tweens use any
  // positive time for the end and 0 for the start.
  [[nodiscard]] double EndTime() const { return duration > 0 ? static_cast<double>(duration) : 1.0; }

  // Top-level control.
  void Advance(double dt);
  // Advance for the manager's frame. Most frames of a running tween stay inside its
  // loop: for the kinds applied directly that is Advance with nothing to wait for, no
  // loop end and no finish, inline.
  void Step(double dt) {
    if (direct_ != Direct::None && !killed && playing && !complete && started && !(delayElapsed < delay) &&
        duration > 0) {
      const double time = loopTime + dt;
      if (!(time >= duration)) {
        const std::uint32_t s = stamp;
        loopTime = time;
        ApplyAt(loop, time);
        if (onUpdate && stamp == s) onUpdate();
        return;
      }
    }
    Advance(dt);
  }
  void Complete();
  void Rewind(bool includeDelay);
  void Restart(bool includeDelay);
  void Kill();  // ends the tween and runs the kill callbacks
  void Drop();  // ends the tween silently: its target is gone

  // Moves a tween nested in a sequence to `local` seconds after its insertion point.
  void GotoNested(double local, bool forward);

  // Clears everything for reuse; keeps the generation. Kinds release their data.
  void Recycle();

 protected:
  // Reads the start values; the target is alive.
  virtual void Capture() = 0;
  // Writes the value for eased progress `eased` of loop `cycle` (always 0 unless the
  // loops are incremental).
  virtual void Apply(float eased, std::int64_t cycle) = 0;
  // Goes from one point of the timeline to another; plain tweens apply the target point.
  virtual void Move(std::int64_t fromLoop, double fromTime, std::int64_t toLoop, double toTime);
  virtual void EndChildren(bool silently) { (void)silently; }
  virtual void ClearKind() {}

  void ApplyAt(std::int64_t loopIndex, double time);
  // The kinds that the frame step applies directly, without a virtual call; set by
  // their constructors. The others (and sequences, which move their children) go
  // through Apply and Move.
  enum class Direct : std::uint8_t { None, Vector, Rotation };
  Direct direct_ = Direct::None;
  // Normalised progress inside one loop, reversed on the backward loops of a yoyo.
  [[nodiscard]] double LoopProgress(std::int64_t loopIndex, double time) const;

 private:
  bool Begin();
  void Finish();
  void End(bool silently);
  void NoteEnded();
};

// Releases a dead tween (and any children) back to its pool.
void ReleaseToPool(TweenCore* tween);

}  // namespace detail
}  // namespace engine
