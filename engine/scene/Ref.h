#pragma once
// A reference to an engine-owned object or component that knows when its target
// has been destroyed. Engine-owned things hand out their life token; a Ref holds a
// weak copy of it and turns empty once the target is freed.
#include <memory>

#include "engine/base/Assert.h"

namespace engine {

using LifeToken = std::shared_ptr<const char>;

inline LifeToken NewLifeToken() { return std::make_shared<const char>('\0'); }

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* target) {        // NOLINT(google-explicit-constructor)
    if (target) {
      target_ = target;
      alive_ = target->lifeToken();
    }
  }
  Ref(T& target) : Ref(&target) {}  // NOLINT(google-explicit-constructor)
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : Ref(other.get()) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] T* get() const { return alive_.expired() ? nullptr : target_; }
  // Reaching through a Ref whose target is gone (or that was never set) is a mistake of
  // the caller's: test it first (`if (ref)`, get()).
  T* operator->() const {
    T* target = get();
    ENGINE_ASSERT(target, target_ ? "a Ref used after its target was destroyed" : "an empty Ref used");
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  // True when this Ref was set to something that has since been destroyed.
  [[nodiscard]] bool WasDestroyed() const { return target_ != nullptr && alive_.expired(); }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

 private:
  T* target_ = nullptr;
  std::weak_ptr<const char> alive_;
};

}  // namespace engine
