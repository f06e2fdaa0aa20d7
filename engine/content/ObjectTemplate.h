#pragma once
// An object template from content: a tree of objects with their components, kept
// in a scene of its own that is never opened, so its behaviours never run. Copy it
// into the world with World::Instantiate(*tmpl.root(), position, rotation).
// Copies of a template handle share the one tree.
#include <memory>
#include <string>

#include "engine/World.h"

namespace engine {

class ObjectTemplate {
 public:
  ObjectTemplate() = default;
  ObjectTemplate(std::string key, std::shared_ptr<Scene> holder, Object* root)
      : key_(std::move(key)), holder_(std::move(holder)), root_(root) {}

  [[nodiscard]] const Object* root() const { return root_; }
  [[nodiscard]] const std::string& key() const { return key_; }
  explicit operator bool() const { return root_ != nullptr; }
  friend bool operator==(const ObjectTemplate& a, const ObjectTemplate& b) { return a.root_ == b.root_; }

 private:
  std::string key_;
  std::shared_ptr<Scene> holder_;
  Object* root_ = nullptr;
};

}  // namespace engine
