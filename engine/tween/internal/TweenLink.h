#pragma once
// What a tween is bound to: an object or a component. The tween lives only while
// its link does; once the link is destroyed (destruction requested or done) the
// tween ends without touching it. An unbound tween has no such limit.
//
// Cheaper than a Ref plus a liveness call: one pointer, one weak life token.
#include <memory>

#include "engine/scene/Object.h"

namespace engine {

class TweenLink {
 public:
  TweenLink() = default;
  explicit TweenLink(const Object& object) : object_(&object), token_(object.lifeToken()) {}
  explicit TweenLink(const Component& component) : component_(&component), token_(component.lifeToken()) {}

  [[nodiscard]] bool bound() const { return object_ || component_; }
  // False once the linked object or component is freed or its destruction was asked for.
  [[nodiscard]] bool Alive() const {
    if (!object_ && !component_) return true;
    if (token_.expired()) return false;
    return object_ ? object_->IsAlive() : component_->IsAlive();
  }

 private:
  const Object* object_ = nullptr;
  const Component* component_ = nullptr;
  std::weak_ptr<const char> token_;
};

}  // namespace engine
