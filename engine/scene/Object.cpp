/*
 * Works out whether an object is shown, and tells the world when that may change or a component is
 * added. The answer depends on the whole parent chain, so it is kept with the world's structure
 * version and reused while that version stands.
 */
#include "engine/scene/Object.h"

#include "engine/scene/World.h"

namespace engine {

Object::Object(Scene& scene, std::string name) : name_(std::move(name)), scene_(&scene) {}

Object::~Object() = default;

World& Object::world() const { return scene_->world(); }

bool Object::activeInHierarchy() const {
  const std::uint64_t version = world().structureVersion();
  if (activeAt_ == version) return activeKept_;
  // Shown when every node up the chain is shown itself; an ancestor whose answer is
  // kept for this version answers for itself and everything above it.
  bool active = activeSelf_;
  // For example, with this object and its parent shown and the grandparent's kept answer false,
  // the walk ends at the grandparent with false.
  for (const Transform* t = transform_.parent(); t && active; t = t->parent()) {
    const Object& above = t->object();
    if (above.activeAt_ == version) {
      active = above.activeKept_;
      break;
    }
    active = above.activeSelf_;
  }
  activeAt_ = version;
  activeKept_ = active;
  return active;
}

void Object::SetActive(bool active) {
  if (active == activeSelf_) return;
  // Must be read before the flag changes, since the world is handed the old answer.
  const bool was = activeInHierarchy();
  activeSelf_ = active;
  world().OnHierarchyChanged(*this, was);
}

std::uint32_t detail::NewComponentClassIndex() {
  // Starts at 1 because 0 stands for an unknown class; relaxed order is enough, as only uniqueness
  // matters.
  static std::atomic<std::uint32_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void Object::AttachComponent(std::unique_ptr<Component> component, Component::Cloner cloner, std::uint32_t classIndex) {
  component->owner_ = this;
  component->cloner_ = cloner;
  component->classIndex_ = classIndex;
  components_.push_back(std::move(component));
  world().OnComponentAttached(*this);
}

void Object::OnParentChanged(bool wasActiveInHierarchy) { world().OnHierarchyChanged(*this, wasActiveInHierarchy); }

}  // namespace engine
