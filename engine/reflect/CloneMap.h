#pragma once
// What a copy of an object tree made of what: each original object and component
// with its copy. After copying, references that pointed into the original tree are
// pointed at the copy's own objects (see RemapClonedReferences).
#include <unordered_map>

namespace engine {

class Object;
class Component;
class Transform;

struct CloneMap {
  std::unordered_map<const Object*, Object*> objects;
  std::unordered_map<const Component*, Component*> components;
  std::unordered_map<const Transform*, Transform*> transforms;

  [[nodiscard]] Object* CopyOf(const Object* original) const {
    auto it = objects.find(original);
    return it == objects.end() ? nullptr : it->second;
  }
  [[nodiscard]] Component* CopyOf(const Component* original) const {
    auto it = components.find(original);
    return it == components.end() ? nullptr : it->second;
  }
  [[nodiscard]] Transform* CopyOf(const Transform* original) const {
    auto it = transforms.find(original);
    return it == transforms.end() ? nullptr : it->second;
  }
};

// For every copied component of a registered type, re-points its reference fields
// that name objects or components of the original tree at their copies. References
// to anything outside the tree are kept.
void RemapClonedReferences(const CloneMap& map);

}  // namespace engine
