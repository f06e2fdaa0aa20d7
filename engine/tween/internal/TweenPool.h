#pragma once
// Pools of tween objects of one kind. Objects are allocated in chunks and never
// freed before the pool, so a handle's pointer stays valid memory for the pool's
// life and starting a tween allocates nothing once the pool is warm.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/tween/internal/TweenCore.h"

namespace engine::detail {

template <class T>
class TweenPool final : public TweenPoolBase {
 public:
  T* Acquire() {
    if (free_.empty()) Grow();
    T* tween = free_.back();
    free_.pop_back();
    return tween;
  }
  void Release(TweenCore* tween) override { free_.push_back(static_cast<T*>(tween)); }
  [[nodiscard]] std::size_t capacity() const override { return capacity_; }

 private:
  void Grow() {
    const std::size_t n = std::clamp<std::size_t>(capacity_, 32, 1024);
    chunks_.push_back(std::make_unique<T[]>(n));
    capacity_ += n;
    free_.reserve(capacity_);
    T* chunk = chunks_.back().get();
    for (std::size_t i = n; i-- > 0;) free_.push_back(chunk + i);
  }

  std::vector<std::unique_ptr<T[]>> chunks_;
  std::vector<T*> free_;
  std::size_t capacity_ = 0;
};

// A small number per pooled kind, for the manager's table of pools.
std::size_t NextTweenKindId();
template <class T>
std::size_t TweenKindId() {
  static const std::size_t id = NextTweenKindId();
  return id;
}

}  // namespace engine::detail
