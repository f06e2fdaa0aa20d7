#pragma once
// The placement node of a scene object: local position, rotation and scale, and a
// parent. World position, rotation, scale and matrix are worked out from the parent
// chain when first asked and kept until this node or an ancestor changes: a change
// marks the subtree.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Assert.h"
#include "engine/base/MathUtil.h"
#include "engine/scene/Ref.h"

namespace engine {

class Object;

class Transform {
 public:
  explicit Transform(Object& owner) : object_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  [[nodiscard]] Object& object() const { return *object_; }
  [[nodiscard]] const LifeToken& lifeToken() const;

  [[nodiscard]] Vec3 localPosition() const { return localPosition_; }
  [[nodiscard]] Quat localRotation() const { return localRotation_; }
  [[nodiscard]] Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    MarkMoved();
  }
  void SetLocalRotation(Quat q) {
    localRotation_ = glm::normalize(q);
    MarkMoved();
  }
  void SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkMoved();
  }
  [[nodiscard]] Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
  void SetLocalEulerAngles(Vec3 degrees) {
    localRotation_ = QuatFromEuler(degrees);
    MarkMoved();
  }

  [[nodiscard]] Vec3 position() const {
    if (stale_ & kPositionStale) RefreshPosition();
    return worldPosition_;
  }
  [[nodiscard]] Quat rotation() const {
    if (stale_ & kRotationStale) RefreshRotation();
    return worldRotation_;
  }
  [[nodiscard]] Vec3 lossyScale() const {
    if (stale_ & kScaleStale) RefreshScale();
    return worldScale_;
  }
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  [[nodiscard]] Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }
  void SetPositionAndRotation(Vec3 position, Quat rotation);

  [[nodiscard]] Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  [[nodiscard]] Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  [[nodiscard]] Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

  [[nodiscard]] Mat4 localMatrix() const;
  [[nodiscard]] Mat4 localToWorld() const {
    if (stale_ & kMatrixStale) RefreshMatrix();
    return worldMatrix_;
  }
  [[nodiscard]] Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  [[nodiscard]] Vec3 TransformPoint(Vec3 local) const;
  [[nodiscard]] Vec3 InverseTransformPoint(Vec3 world) const;
  [[nodiscard]] Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  [[nodiscard]] Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }

  [[nodiscard]] Transform* parent() const { return parent_; }
  // Reparents; with keepWorldPlacement the world placement stays as it was and the
  // local values change, otherwise the local values stay. A cycle is refused.
  bool SetParent(Transform* parent, bool keepWorldPlacement = true);
  [[nodiscard]] const std::vector<Transform*>& children() const { return children_; }
  [[nodiscard]] std::size_t childCount() const { return children_.size(); }
  [[nodiscard]] Transform& child(std::size_t index) const {
    ENGINE_ASSERT(index < children_.size(), ChildOutOfRange(index));
    return *children_.at(index);
  }
  [[nodiscard]] Transform& root();
  [[nodiscard]] bool IsChildOf(const Transform& ancestor) const;
  [[nodiscard]] Transform* Find(std::string_view childName) const;

  // A stamp of the world placement, unique among all nodes: it changes whenever the
  // placement of this node or an ancestor may have changed, so a value worked out from
  // the placement can be kept while the stamp stays.
  [[nodiscard]] std::uint64_t placementStamp() const { return (stale_ & kStampStale) ? NewPlacementStamp() : stamp_; }

 private:
  friend class World;
  friend class Scene;
  void DetachFromParent();
  // What child(index) says when the node has no such child.
  [[nodiscard]] std::string ChildOutOfRange(std::size_t index) const;
  // Marks this node's world values and its subtree's as out of date.
  void MarkMoved();
  // Asks this node and its ancestors to mark this node when they change.
  void Link() const;
  void RefreshPosition() const;
  void RefreshRotation() const;
  void RefreshScale() const;
  void RefreshMatrix() const;
  static std::uint64_t NewStamp();
  std::uint64_t NewPlacementStamp() const;

  static constexpr std::uint8_t kPositionStale = 1;
  static constexpr std::uint8_t kRotationStale = 2;
  static constexpr std::uint8_t kScaleStale = 4;
  static constexpr std::uint8_t kMatrixStale = 8;
  static constexpr std::uint8_t kStampStale = 16;
  static constexpr std::uint8_t kAllStale = 31;

  Object* object_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_ = kIdentityRotation;
  Vec3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  // The world values kept; a set bit of stale_ says which are out of date. A node that
  // is not linked has every bit set, and so has its subtree: MarkMoved stops there, and
  // a value is kept only after Link has linked the node and its ancestors.
  mutable Vec3 worldPosition_{0.0f};
  mutable Quat worldRotation_ = kIdentityRotation;
  mutable Vec3 worldScale_{1.0f};
  mutable Mat4 worldMatrix_{1.0f};
  mutable std::uint64_t stamp_ = 0;
  mutable std::uint8_t stale_ = kAllStale;
  mutable bool linked_ = false;
};

}  // namespace engine
