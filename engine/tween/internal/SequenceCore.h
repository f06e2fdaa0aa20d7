#pragma once
// A sequence: a timeline of tweens that plays as one tween. Children sit at fixed
// times; moving the sequence moves each child to its own local time, in timeline
// order going forwards and in reverse order going backwards, so that tweens of one
// property hand over correctly and a rewind restores the first start value last.
#include <vector>

#include "engine/tween/internal/TweenCore.h"

namespace engine::detail {

class SequenceCore final : public TweenCore {
 public:
  // Places `child` at `at` seconds. Refused (false) for a tween that has started,
  // died, belongs to a sequence already, or when this sequence is running or nested.
  bool Insert(double at, TweenCore& child);
  void AppendInterval(double seconds);
  // The end of the timeline so far: where Append puts the next tween.
  [[nodiscard]] double End() const { return duration; }
  [[nodiscard]] double LastInsertTime() const { return lastInsert_; }

 protected:
  void Capture() override;
  void Apply(float /*eased*/, std::int64_t /*cycle*/) override {}
  void Move(std::int64_t fromLoop, double fromTime, std::int64_t toLoop, double toTime) override;
  void EndChildren(bool silently) override;
  void ClearKind() override;

 private:
  struct Child {
    TweenCore* tween;
    double start;
  };
  void UpdateLength();
  [[nodiscard]] double LocalAt(std::int64_t loopIndex, double time) const;
  void GotoChildren(double local, bool forward);

  std::vector<Child> children_;  // by start time; equal times in insertion order
  double intervalEnd_ = 0;
  double lastInsert_ = 0;
  double local_ = 0;  // where the children stand on the timeline
};

}  // namespace engine::detail
