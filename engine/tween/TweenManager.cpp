#include "engine/tween/TweenManager.h"

#include <atomic>

#include "engine/run/RunContext.h"
#include "engine/time/Time.h"

namespace engine {

namespace detail {
std::size_t NextTweenKindId() {
  static std::atomic<std::size_t> next{0};
  return next++;
}
}  // namespace detail

namespace {
std::uint32_t NextSerial() {
  static std::atomic<std::uint32_t> next{1};
  return next++;
}
}  // namespace

TweenManager::TweenManager(const Time& time, Random& random) : time_(time), random_(random), serial_(NextSerial()) {}

// Pools go with the manager: remaining tweens are dropped without callbacks.
TweenManager::~TweenManager() = default;

std::int64_t TweenManager::CurrentFrame() const { return time_.frameCount(); }

void TweenManager::Update() {
  if (updating_) return;
  updating_ = true;
  ++depth_;
  const std::int64_t frame = time_.frameCount();
  const double gameDelta = time_.deltaTime();
  const double unscaledDelta = time_.unscaledDeltaTime();
  const std::size_t count = active_.size();  // tweens created from here on wait a frame
  for (std::size_t i = 0; i < count; ++i) {
    detail::TweenCore* tween = active_[i];
    if (tween->killed || tween->parent || tween->createdFrame == frame) continue;
    if (!tween->TargetAlive()) {
      tween->Drop();
      continue;
    }
    tween->Step(tween->unscaled ? unscaledDelta : gameDelta);
  }
  updating_ = false;
  --depth_;
  if (depth_ == 0 && stale_ > 0) Compact();
}

void TweenManager::KillAll() {
  BeginOperation();
  const std::size_t count = active_.size();
  for (std::size_t i = 0; i < count; ++i) {
    detail::TweenCore* tween = active_[i];
    if (tween->killed || tween->parent) continue;
    if (tween->TargetAlive()) {
      tween->Kill();
    } else {
      tween->Drop();
    }
  }
  EndOperation();
}

std::size_t TweenManager::AliveCount() const {
  std::size_t n = 0;
  for (const detail::TweenCore* tween : active_) {
    if (!tween->killed && !tween->parent) ++n;
  }
  return n;
}

std::size_t TweenManager::PooledCount() const {
  std::size_t n = 0;
  for (const auto& pool : pools_) {
    if (pool) n += pool->capacity();
  }
  return n;
}

void TweenManager::EndOperation() {
  if (--depth_ > 0) return;
  // Outside the frame update, compact once dead entries are a good share of the
  // list: amortised constant work per kill, and the order of the rest is kept.
  if (stale_ > 32 && stale_ * 2 > active_.size()) Compact();
}

void TweenManager::Compact() {
  std::size_t kept = 0;
  for (detail::TweenCore* tween : active_) {
    if (tween->parent) continue;  // now owned by its sequence
    if (tween->killed) {
      dead_.push_back(tween);
      continue;
    }
    active_[kept++] = tween;
  }
  active_.resize(kept);
  stale_ = 0;
  // Released after the pass: a dead sequence recycles its children, whose old
  // entries had to be recognised as nested first.
  for (detail::TweenCore* tween : dead_) detail::ReleaseToPool(tween);
  dead_.clear();
}

TweenManager* CurrentTweens() { return HasCurrentContext() ? &CurrentContext().tweens() : nullptr; }

TweenManager& RequireTweens() { return CurrentContext().tweens(); }

}  // namespace engine
