/*
 * Runs the life of a single tween: delay, start, loops, completion, rewind, death and return to
 * the pool. A top-level tween is driven by elapsed time through Advance, while a child of a
 * sequence is sent to absolute times through GotoNested; both start it through Begin and show a
 * position through Move. User callbacks may kill, complete or rewind the tween they belong to, and
 * each of these raises stamp. Code that runs callbacks therefore saves the stamp first and gives
 * up if it has changed.
 */
#include "engine/tween/internal/TweenCore.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/TweenManager.h"
#include "engine/tween/internal/TweenKinds.h"

namespace engine::detail {

// Zero duration allows no division, so any time above 0 counts as the end and 0 as the start.
double TweenCore::LoopProgress(std::int64_t loopIndex, double time) const {
  double t = duration > 0 ? std::clamp(time / duration, 0.0, 1.0) : (time > 0 ? 1.0 : 0.0);
  if (loopType == LoopType::Yoyo && (loopIndex & 1) != 0) t = 1.0 - t;
  return t;
}

void TweenCore::ApplyAt(std::int64_t loopIndex, double time) {
  const float eased = Evaluate(ease, static_cast<float>(LoopProgress(loopIndex, time)));
  // Only incremental loops pass their index on; for the other types each loop covers the same
  // range, so the cycle is 0.
  const std::int64_t cycle = loopType == LoopType::Incremental ? loopIndex : 0;
  // direct_ must match the object's real type, because static_cast does not check it.
  switch (direct_) {
    case Direct::Vector: static_cast<VectorTween*>(this)->Apply(eased, cycle); break;
    case Direct::Rotation: static_cast<RotationTween*>(this)->Apply(eased, cycle); break;
    case Direct::None: Apply(eased, cycle); break;
  }
}

void TweenCore::Move(std::int64_t /*fromLoop*/, double /*fromTime*/, std::int64_t toLoop, double toTime) {
  ApplyAt(toLoop, toTime);
}

// Start values are captured before onStart runs. Returns false when the tween must not be moved
// any further, either because onStart changed its state or because its target is gone.
bool TweenCore::Begin() {
  const std::uint32_t before = stamp;
  Capture();
  started = true;
  if (onStart) onStart();
  if (stamp != before) return false;
  if (!TargetAlive()) {
    Drop();
    return false;
  }
  return true;
}

void TweenCore::Advance(double dt) {
  if (killed || !playing || complete) return;
  const std::uint32_t s = stamp;
  if (delayElapsed < delay) {
    delayElapsed += dt;
    if (delayElapsed < delay) return;
    // Time left over after the delay goes into the tween: with a delay of 0.5, 0.45 elapsed and a
    // step of 0.1, the tween advances by 0.05.
    dt = delayElapsed - delay;
    delayElapsed = delay;
  }
  if (!started && !Begin()) return;

  const std::int64_t fromLoop = loop;
  const double fromTime = loopTime;
  bool finished = false;
  if (duration <= 0) {
    if (loops < 0) {
      // An endless zero-length tween plays one loop per frame.
      Move(fromLoop, fromTime, loop, EndTime());
      if (stamp != s) return;
      ++loop;
      loopTime = 0;
      if (onUpdate) onUpdate();
      return;
    }
    loop = loops - 1;
    loopTime = EndTime();
    finished = true;
  } else {
    // With duration 1 and 3 loops, a loopTime of 2.5 crosses 2 loops and lands in loop 2 at 0.5,
    // while 3.2 crosses 3 and finishes in loop 2 at time 1.
    loopTime += dt;
    if (loopTime >= duration) {
      // Capped so that absurd steps cannot overflow the loop counter.
      const double crossed = std::min(std::floor(loopTime / duration), 4.0e18 - static_cast<double>(loop));
      if (loops >= 0 && static_cast<double>(loop) + crossed >= static_cast<double>(loops)) {
        loop = loops - 1;
        loopTime = duration;
        finished = true;
      } else {
        loop += static_cast<std::int64_t>(crossed);
        // Rounding could leave the remainder slightly below 0 or at the full duration; the clamp
        // keeps it inside the loop.
        loopTime = std::clamp(loopTime - crossed * duration, 0.0, std::nextafter(static_cast<double>(duration), 0.0));
      }
    }
  }
  Move(fromLoop, fromTime, loop, loopTime);
  if (stamp != s) return;
  if (onUpdate) {
    onUpdate();
    if (stamp != s) return;
  }
  if (finished) Finish();
}

// A tween without autoKill stays alive at its end; complete keeps Advance from stepping it until
// it is rewound or restarted.
void TweenCore::Finish() {
  complete = true;
  const std::uint32_t s = stamp;
  if (onComplete) onComplete();
  if (stamp != s) return;  // restarted, rewound or killed by its own callback
  if (autoKill) Kill();
}

void TweenCore::Complete() {
  if (killed || complete || parent) return;
  if (!TargetAlive()) {
    Drop();
    return;
  }
  delayElapsed = delay;
  if (!started && !Begin()) return;
  const std::uint32_t s = ++stamp;
  // An endless tween has no last loop, so it completes at the end of the current one.
  const std::int64_t last = loops < 0 ? loop : loops - 1;
  Move(loop, loopTime, last, EndTime());
  loop = last;
  loopTime = EndTime();
  if (stamp != s) return;
  if (onUpdate) {
    onUpdate();
    if (stamp != s) return;
  }
  Finish();
}

// Leaves the tween paused at its start. One that never started has captured nothing to restore, so
// only its counters are reset. Without includeDelay the delay counts as already served.
void TweenCore::Rewind(bool includeDelay) {
  if (killed || parent) return;
  if (started && !TargetAlive()) {
    Drop();
    return;
  }
  ++stamp;
  playing = false;
  const std::int64_t fromLoop = loop;
  const double fromTime = loopTime;
  loop = 0;
  loopTime = 0;
  complete = false;
  delayElapsed = includeDelay ? 0 : delay;
  if (started) Move(fromLoop, fromTime, 0, 0);
}

void TweenCore::Restart(bool includeDelay) {
  if (killed || parent) return;
  Rewind(includeDelay);
  // Rewind may have dropped the tween because its target was gone.
  if (!killed) playing = true;
}

void TweenCore::Kill() { End(false); }

void TweenCore::Drop() { End(true); }

void TweenCore::End(bool silently) {
  if (killed) return;
  // Set before any callback, so a nested Kill or Drop returns at once and onKill cannot run twice.
  killed = true;
  playing = false;
  ++generation;
  ++stamp;
  EndChildren(silently);
  if (!silently && onKill) onKill();
  NoteEnded();
}

// A nested tween is not counted here, because Insert already reported its entry in the running
// list as stale.
void TweenCore::NoteEnded() {
  if (!parent && manager) manager->NoteStale();
}

void TweenCore::GotoNested(double local, bool forward) {
  if (killed) return;
  if (!TargetAlive()) {
    Drop();
    return;
  }
  const std::uint32_t s = stamp;
  const double end = Length();
  // The boundary depends on direction: with no delay, local 0 starts the tween going forwards but
  // restores its start going backwards.
  const bool before = forward ? local < delay : local <= delay;
  if (before) {
    if (started && place != Place::Before) {
      const std::int64_t fromLoop = loop;
      const double fromTime = loopTime;
      loop = 0;
      loopTime = 0;
      Move(fromLoop, fromTime, 0, 0);
      if (stamp != s) return;
      if (onUpdate) {
        onUpdate();
        if (stamp != s) return;
      }
    }
    place = Place::Before;
    complete = false;
    return;
  }
  const bool atEnd = local >= end;
  if (atEnd && place == Place::After) return;  // already shows its end
  if (!started && !Begin()) return;

  std::int64_t toLoop = LoopsInSequence() - 1;
  double toTime = EndTime();
  if (!atEnd) {
    const double p = local - delay;
    // With delay 0.5, duration 1 and 3 loops, local 2.0 gives p = 1.5, so loop 1 at 0.5. The
    // minimum keeps rounding from producing a loop past the last.
    toLoop = duration > 0 ? std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(p / duration)), toLoop) : 0;
    toTime = std::max(0.0, p - static_cast<double>(toLoop) * duration);
  }
  const std::int64_t fromLoop = loop;
  const double fromTime = loopTime;
  loop = toLoop;
  loopTime = toTime;
  Move(fromLoop, fromTime, toLoop, toTime);
  if (stamp != s) return;
  if (onUpdate) {
    onUpdate();
    if (stamp != s) return;
  }
  if (!atEnd) {
    place = Place::Inside;
    complete = false;
    return;
  }
  place = Place::After;
  // Reaching the end backwards marks completion without the callback. autoKill is not consulted,
  // so a child survives to be replayed when the sequence loops or rewinds.
  if (!complete) {
    complete = true;
    if (forward && onComplete) onComplete();
  }
}

// Restores the defaults for the next user of the object. generation and stamp keep their values,
// so numbers saved during the earlier life are not handed out again from the start.
void TweenCore::Recycle() {
  ClearKind();
  delay = 0;
  duration = 0;
  loops = 1;
  loopType = LoopType::Restart;
  ease = Ease::OutQuad;
  relative = false;
  autoKill = true;
  snapping = false;
  unscaled = false;
  link = {};
  onStart = nullptr;
  onUpdate = nullptr;
  onComplete = nullptr;
  onKill = nullptr;
  parent = nullptr;
  playing = true;
  started = false;
  complete = false;
  killed = false;
  delayElapsed = 0;
  loop = 0;
  loopTime = 0;
  place = Place::Before;
}

// Recycle leaves the pool pointer in place for the next line; for a sequence it also releases the
// children first.
void ReleaseToPool(TweenCore* tween) {
  tween->Recycle();
  tween->pool->Release(tween);
}

}  // namespace engine::detail
