#pragma once
// The engine's tweens: creates them from pools, advances them once per frame in the
// Tweens phase (in creation order), and kills them all on request.
//
// A tween advances from the first frame after the one in which it was created, by
// that frame's game time (or unscaled time when it asks for it). Tweens created or
// killed by callbacks during an update are safe: new ones wait for the next frame,
// dead ones are recycled once no update or callback is running.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/tween/Ease.h"
#include "engine/tween/internal/TurnMemo.h"
#include "engine/tween/internal/TweenPool.h"

namespace engine {

class Time;
class Random;

class TweenManager {
 public:
  TweenManager(const Time& time, Random& random);
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // Advances every playing tween by one frame.
  void Update();
  // Kills every tween alive now (running, paused, kept after completion) without
  // completing it; kill callbacks run in creation order. Tweens that those callbacks
  // create live on.
  void KillAll();

  // The easing of every tween that names none. Out-quad unless changed.
  void SetDefaultEase(Ease ease) { defaultEase_ = ease == Ease::Default ? Ease::OutQuad : ease; }
  [[nodiscard]] Ease defaultEase() const { return defaultEase_; }

  // Top-level tweens alive (sequences count once, with their children).
  [[nodiscard]] std::size_t AliveCount() const;
  // Tween objects held by the pools, alive or free.
  [[nodiscard]] std::size_t PooledCount() const;

  // Library internals ----------------------------------------------------------------
  [[nodiscard]] std::uint32_t serial() const { return serial_; }
  [[nodiscard]] Random& random() const { return random_; }
  [[nodiscard]] detail::TurnMemo& turns() { return turns_; }

  template <class T>
  T& Create() {
    auto& pool = PoolOf<T>();
    T* tween = pool.Acquire();
    tween->manager = this;
    tween->pool = &pool;
    tween->createdFrame = CurrentFrame();
    tween->ease = defaultEase_;
    active_.push_back(tween);
    return *tween;
  }

  // Every operation that may run callbacks is bracketed, so that dead tweens are
  // recycled only when nothing is iterating over them.
  void BeginOperation() { ++depth_; }
  void EndOperation();
  // One entry of the running list no longer belongs there (killed or nested).
  void NoteStale() { ++stale_; }

 private:
  template <class T>
  detail::TweenPool<T>& PoolOf() {
    const std::size_t id = detail::TweenKindId<T>();
    if (id >= pools_.size()) pools_.resize(id + 1);
    if (!pools_[id]) pools_[id] = std::make_unique<detail::TweenPool<T>>();
    return static_cast<detail::TweenPool<T>&>(*pools_[id]);
  }
  [[nodiscard]] std::int64_t CurrentFrame() const;
  void Compact();

  const Time& time_;
  Random& random_;
  std::uint32_t serial_;
  Ease defaultEase_ = Ease::OutQuad;
  std::vector<detail::TweenCore*> active_;  // top-level tweens, in creation order
  std::vector<detail::TweenCore*> dead_;    // scratch list of the compaction
  std::vector<std::unique_ptr<detail::TweenPoolBase>> pools_;
  std::size_t stale_ = 0;
  int depth_ = 0;
  bool updating_ = false;
  detail::TurnMemo turns_;
};

// The current engine's tweens; null when no engine is current.
TweenManager* CurrentTweens();
// The same, for starting tweens: aborts with a message when no engine is current.
TweenManager& RequireTweens();

}  // namespace engine
