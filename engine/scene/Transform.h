#pragma once
// The placement node of a scene object: local position, rotation and scale, and a
// parent. World placement is derived from the parent chain on demand.
#include <vector>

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
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  void SetLocalRotation(Quat q) { localRotation_ = glm::normalize(q); }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  [[nodiscard]] Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
  void SetLocalEulerAngles(Vec3 degrees) { localRotation_ = QuatFromEuler(degrees); }

  [[nodiscard]] Vec3 position() const;
  [[nodiscard]] Quat rotation() const;
  [[nodiscard]] Vec3 lossyScale() const;
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  [[nodiscard]] Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }
  void SetPositionAndRotation(Vec3 position, Quat rotation);

  [[nodiscard]] Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  [[nodiscard]] Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  [[nodiscard]] Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

  [[nodiscard]] Mat4 localMatrix() const;
  [[nodiscard]] Mat4 localToWorld() const;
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
  [[nodiscard]] Transform& child(std::size_t index) const { return *children_.at(index); }
  [[nodiscard]] Transform& root();
  [[nodiscard]] bool IsChildOf(const Transform& ancestor) const;
  [[nodiscard]] Transform* Find(std::string_view childName) const;

 private:
  friend class World;
  friend class Scene;
  void DetachFromParent();

  Object* object_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_ = kIdentityRotation;
  Vec3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace engine
