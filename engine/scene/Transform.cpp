#include "engine/scene/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/Object.h"

namespace engine {

const LifeToken& Transform::lifeToken() const { return object_->lifeToken(); }

Vec3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

void Transform::SetRotation(Quat world) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

void Transform::SetPositionAndRotation(Vec3 position, Quat rotation) {
  SetPosition(position);
  SetRotation(rotation);
}

Mat4 Transform::localMatrix() const {
  Mat4 m = glm::translate(Mat4(1.0f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

Mat4 Transform::localToWorld() const {
  return parent_ ? parent_->localToWorld() * localMatrix() : localMatrix();
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  const Vec3 inParent = localPosition_ + localRotation_ * (localScale_ * local);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  const Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
  auto safeDivide = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
  return {safeDivide(unrotated.x, localScale_.x), safeDivide(unrotated.y, localScale_.y),
          safeDivide(unrotated.z, localScale_.z)};
}

bool Transform::SetParent(Transform* parent, bool keepWorldPlacement) {
  if (parent == parent_) return true;
  if (parent && (parent == this || parent->IsChildOf(*this))) return false;
  const bool wasActive = object_->activeInHierarchy();
  const Vec3 worldPosition = position();
  const Quat worldRotation = rotation();
  const Vec3 worldScale = lossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPlacement) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    auto safeDivide = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
    localScale_ = {safeDivide(worldScale.x, parentScale.x), safeDivide(worldScale.y, parentScale.y),
                   safeDivide(worldScale.z, parentScale.z)};
  }
  object_->OnParentChanged(wasActive);
  return true;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = parent_; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

Transform* Transform::Find(std::string_view childName) const {
  for (Transform* c : children_) {
    if (c->object().name() == childName) return c;
  }
  return nullptr;
}

}  // namespace engine
