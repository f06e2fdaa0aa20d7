#pragma once
// What a tween is bound to: an object or a component. The tween lives only while
// its link does; once the link is destroyed (destruction requested or done) the
// tween ends without touching it. An unbound tween has no such limit.
//
// Cheaper than a Ref plus a liveness call: one pointer, one weak life token.
#include <memory>
#include <string>

#include "engine/base/Assert.h"
#include "engine/scene/Object.h"

namespace engine {

class TweenLink {
 public:
  TweenLink() = default;
  // Binding a tween to what is being destroyed is a mistake of the caller's: the tween
  // would end before its first step, without a callback.
  explicit TweenLink(const Object& object) : object_(&object), token_(object.lifeToken()) {
    ENGINE_ASSERT(object.IsAlive(), "a tween bound to \"" + object.name() + "\", whose destruction was asked for");
  }
  explicit TweenLink(const Component& component) : component_(&component), token_(component.lifeToken()) {
    ENGINE_ASSERT(component.IsAlive(), "a tween bound to a " + std::string(component.TypeName()) + " of \"" +
                                           component.object().name() + "\", whose destruction was asked for");
  }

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
