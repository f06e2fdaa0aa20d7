#include "engine/scene/Object.h"

#include "engine/scene/World.h"

namespace engine {

Object::Object(Scene& scene, std::string name) : name_(std::move(name)), scene_(&scene) {}

Object::~Object() = default;

World& Object::world() const { return scene_->world(); }

bool Object::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (!t->object().activeSelf_) return false;
  }
  return true;
}

void Object::SetActive(bool active) {
  if (active == activeSelf_) return;
  const bool was = activeInHierarchy();
  activeSelf_ = active;
  world().OnHierarchyChanged(*this, was);
}

void Object::AttachComponent(std::unique_ptr<Component> component, Component::Cloner cloner) {
  component->owner_ = this;
  component->cloner_ = cloner;
  components_.push_back(std::move(component));
  world().OnComponentAttached(*this);
}

void Object::OnParentChanged(bool wasActiveInHierarchy) {
  world().OnHierarchyChanged(*this, wasActiveInHierarchy);
}

}  // namespace engine
