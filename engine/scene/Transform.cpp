/*
 * Works out world placement on demand from local values and the parent chain. Reading a stale
 * value links the node and its ancestors, derives the value through the parent and clears that
 * value's bit. The setters turn world input into local values and call MarkMoved, which makes the
 * linked part of the subtree stale again. SetParent edits the tree itself and reports the change
 * to the owning object last, when the placement is final.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <atomic>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/Object.h"

namespace engine {

const LifeToken& Transform::lifeToken() const { return object_->lifeToken(); }

void Transform::MarkMoved() {
  if (!linked_) return;
  linked_ = false;
  stale_ = kAllStale;
  for (Transform* child : children_) child->MarkMoved();
}

// Stops at the first linked node, because a linked node's ancestors are linked too. A value kept
// without this step would miss a later move of an ancestor, since MarkMoved turns back at unlinked
// nodes.
void Transform::Link() const {
  for (const Transform* t = this; t && !t->linked_; t = t->parent_) t->linked_ = true;
}

void Transform::RefreshPosition() const {
  Link();
  worldPosition_ = parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
  stale_ &= static_cast<std::uint8_t>(~kPositionStale);
}

void Transform::RefreshRotation() const {
  Link();
  worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
  stale_ &= static_cast<std::uint8_t>(~kRotationStale);
}

// Multiplies axis by axis and ignores rotation between levels: a child turned 90 degrees under a
// parent scaled (2, 1, 1) still reports (2, 1, 1).
void Transform::RefreshScale() const {
  Link();
  worldScale_ = parent_ ? parent_->lossyScale() * localScale_ : localScale_;
  stale_ &= static_cast<std::uint8_t>(~kScaleStale);
}

void Transform::RefreshMatrix() const {
  Link();
  worldMatrix_ = parent_ ? parent_->localToWorld() * localMatrix() : localMatrix();
  stale_ &= static_cast<std::uint8_t>(~kMatrixStale);
}

// Counts from 1, so the initial stamp_ of 0 matches no issued stamp. Relaxed order is enough
// because only uniqueness matters.
std::uint64_t Transform::NewStamp() {
  static std::atomic<std::uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint64_t Transform::NewPlacementStamp() const {
  Link();
  stamp_ = NewStamp();
  stale_ &= static_cast<std::uint8_t>(~kStampStale);
  return stamp_;
}

void Transform::SetPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  MarkMoved();
}

void Transform::SetRotation(Quat world) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  MarkMoved();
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

Vec3 Transform::TransformPoint(Vec3 local) const {
  const Vec3 inParent = localPosition_ + localRotation_ * (localScale_ * local);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

// Undoes the ancestors first, then this node's move, turn and scale. With position x 10, scale 2
// and no rotation, world x 12 gives 1. An axis scaled to zero has no inverse and gives 0.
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
  // Read before detaching; afterwards these would be worked out against the new parent.
  const Vec3 worldPosition = position();
  const Quat worldRotation = rotation();
  const Vec3 worldScale = lossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  MarkMoved();
  if (keepWorldPlacement) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    // World scale 6 under a parent scale of 2 becomes local scale 3.
    const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    auto safeDivide = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
    localScale_ = {safeDivide(worldScale.x, parentScale.x), safeDivide(worldScale.y, parentScale.y),
                   safeDivide(worldScale.z, parentScale.z)};
    MarkMoved();
  }
  object_->OnParentChanged(wasActive);
  return true;
}

// Leaves the stale bits alone: SetParent marks the node itself, and the other callers are about to
// free it.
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

// The search starts at the parent, so a node is not its own child; SetParent tests that case
// separately.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = parent_; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

std::string Transform::ChildOutOfRange(std::size_t index) const {
  return "child " + std::to_string(index) + " of \"" + object_->name() + "\", which has " +
         std::to_string(children_.size());
}

Transform* Transform::Find(std::string_view childName) const {
  for (Transform* c : children_) {
    if (c->object().name() == childName) return c;
  }
  return nullptr;
}

}  // namespace engine
