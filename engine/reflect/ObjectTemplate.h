#pragma once
// An object template from content: a tree of objects with their components, kept
// in a scene of its own that is never opened, so its behaviours never run. Copy it
// into the world with World::Instantiate(*tmpl.root(), position, rotation).
//
// The template trees of one load share one owner. A handle in a scene owns it; a
// handle inside a template tree does not (a template may name itself, and owning
// would keep the trees alive for ever). Copying a component out of a template
// (World::Instantiate) makes its handles owning again.
#include <memory>
#include <string>

namespace engine {

class Object;

class ObjectTemplate {
 public:
  ObjectTemplate() = default;
  ObjectTemplate(std::string key, std::shared_ptr<void> owner, Object* root)
      : key_(std::move(key)), owner_(std::move(owner)), root_(root) {}

  // The template's root, null when empty or when its owner is gone.
  [[nodiscard]] const Object* root() const { return owner_ || !weakOwner_.expired() ? root_ : nullptr; }
  [[nodiscard]] const std::string& key() const { return key_; }
  explicit operator bool() const { return root() != nullptr; }
  friend bool operator==(const ObjectTemplate& a, const ObjectTemplate& b) { return a.root() == b.root(); }

  // The same template, not owning / owning.
  [[nodiscard]] ObjectTemplate Weak() const {
    ObjectTemplate weak;
    weak.key_ = key_;
    weak.weakOwner_ = owner_ ? std::weak_ptr<void>(owner_) : weakOwner_;
    weak.root_ = root_;
    return weak;
  }
  [[nodiscard]] ObjectTemplate Strong() const {
    if (owner_) return *this;
    std::shared_ptr<void> owner = weakOwner_.lock();
    return owner ? ObjectTemplate(key_, std::move(owner), root_) : ObjectTemplate();
  }

 private:
  std::string key_;
  std::shared_ptr<void> owner_;
  std::weak_ptr<void> weakOwner_;
  Object* root_ = nullptr;
};

}  // namespace engine
