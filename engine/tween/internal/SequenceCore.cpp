/*
 * Plays child tweens as one by turning the sequence's loop and time into a timeline position and
 * sending each child there, less its own start. Insert and AppendInterval build the timeline, and
 * Capture measures it again. Move then steps through GotoChildren, which keeps the last position
 * in local_. A child's callback may change the sequence, so stepping stops as soon as stamp
 * differs.
 */
#include "engine/tween/internal/SequenceCore.h"

#include <algorithm>

#include "engine/tween/TweenManager.h"

namespace engine::detail {

bool SequenceCore::Insert(double at, TweenCore& child) {
  if (&child == this || child.parent || child.started || child.killed || parent || started) return false;
  child.parent = this;
  if (child.manager) child.manager->NoteStale();  // its entry in the running list is no longer its own
  at = std::max(0.0, at);
  // Children stay sorted by start, and equal starts keep the order of adding: 1 inserted into 0,
  // 1, 2 lands before the 2.
  const auto pos =
      std::upper_bound(children_.begin(), children_.end(), at, [](double t, const Child& c) { return t < c.start; });
  children_.insert(pos, Child{&child, at});
  lastInsert_ = at;
  UpdateLength();
  return true;
}

void SequenceCore::AppendInterval(double seconds) {
  // No child marks an interval, so its end is kept as a lower bound on the length: 0.5 added at 2
  // gives 2.5.
  intervalEnd_ = End() + std::max(0.0, seconds);
  UpdateLength();
}

void SequenceCore::UpdateLength() {
  double end = intervalEnd_;
  for (const Child& c : children_) end = std::max(end, c.start + c.tween->Length());
  duration = static_cast<float>(end);
}

void SequenceCore::Capture() {
  UpdateLength();  // children's options may have changed since they were added
  local_ = 0;
}

double SequenceCore::LocalAt(std::int64_t loopIndex, double time) const {
  const double t = LoopProgress(loopIndex, time);
  // Linear (the usual case) stays in double precision so children end on time.
  const double eased = ease == Ease::Linear ? t : static_cast<double>(Evaluate(ease, static_cast<float>(t)));
  return eased * duration;
}

void SequenceCore::Move(std::int64_t fromLoop, double fromTime, std::int64_t toLoop, double toTime) {
  const bool forward = toLoop > fromLoop || (toLoop == fromLoop && toTime >= fromTime);
  if (!forward || toLoop == fromLoop) {
    GotoChildren(LocalAt(toLoop, toTime), forward);
    return;
  }
  // Forwards over loop ends: every loop plays in full, so children's callbacks run.
  const std::uint32_t s = stamp;
  // From loop 0 to 2 with Restart, loops 0 and 1 run to their ends, each followed by a return to
  // 0, then loop 2 runs to toTime. Yoyo needs no return, as each loop begins where the last one
  // ended.
  for (std::int64_t l = fromLoop; l <= toLoop; ++l) {
    if (l > fromLoop && loopType != LoopType::Yoyo) {
      GotoChildren(0, false);  // back to the start of the timeline
      if (stamp != s) return;
    }
    GotoChildren(LocalAt(l, l == toLoop ? toTime : EndTime()), true);
    if (stamp != s) return;
  }
}

void SequenceCore::GotoChildren(double local, bool forward) {
  // The timeline position decides the direction, and the argument only breaks ties: on a yoyo's
  // way back time grows while local falls, so children must run backwards.
  forward = local > local_ || (local == local_ && forward);
  local_ = local;
  const std::uint32_t s = stamp;
  if (forward) {
    for (std::size_t i = 0; i < children_.size(); ++i) {
      children_[i].tween->GotoNested(local - children_[i].start, true);
      if (stamp != s) return;
    }
  } else {
    // Reverse order lets the earliest child write last where several change the same value.
    for (std::size_t i = children_.size(); i-- > 0;) {
      children_[i].tween->GotoNested(local - children_[i].start, false);
      if (stamp != s) return;
    }
  }
}

void SequenceCore::EndChildren(bool silently) {
  for (std::size_t i = 0; i < children_.size(); ++i) {
    TweenCore* child = children_[i].tween;
    if (silently || !child->TargetAlive()) {
      child->Drop();
    } else {
      child->Kill();
    }
  }
}

void SequenceCore::ClearKind() {
  // The manager's compaction skips nested tweens, so they return to their pools here.
  for (const Child& c : children_) ReleaseToPool(c.tween);
  children_.clear();
  intervalEnd_ = 0;
  lastInsert_ = 0;
  local_ = 0;
}

}  // namespace engine::detail
