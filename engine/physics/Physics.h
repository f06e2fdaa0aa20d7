#pragma once
// Colliders and trigger volumes. Each frame the trigger detection compares the
// overlapping pairs (at least one of them a trigger) with the pairs of the last
// frame and tells the behaviours of both objects who entered and who left. Only a
// real separation counts as leaving: a collider that is destroyed, hidden or
// switched off drops out of its pairs without an exit call.
#include <cstdint>
#include <vector>

#include "engine/base/MathUtil.h"
#include "engine/scene/Object.h"

namespace engine {

class World;

class Collider : public Component {
 public:
  bool isTrigger = false;
  bool enabled = true;

  // The point of the collider nearest to `point` (the point itself when inside).
  [[nodiscard]] virtual Vec3 ClosestPoint(Vec3 point) const = 0;
  [[nodiscard]] std::string_view TypeName() const override { return "Collider"; }
};

// A box around `center` with edge lengths `size`, in the object's local space.
class BoxCollider : public Collider {
 public:
  Vec3 center{0.0f};
  Vec3 size{1.0f};

  [[nodiscard]] Vec3 ClosestPoint(Vec3 point) const override;
  [[nodiscard]] std::string_view TypeName() const override { return "BoxCollider"; }
};

// A sphere; the object's largest scale component scales the radius.
class SphereCollider : public Collider {
 public:
  Vec3 center{0.0f};
  float radius = 0.5f;

  [[nodiscard]] Vec3 WorldCenter() const;
  [[nodiscard]] float WorldRadius() const;
  [[nodiscard]] Vec3 ClosestPoint(Vec3 point) const override;
  [[nodiscard]] std::string_view TypeName() const override { return "SphereCollider"; }
};

bool Overlaps(const Collider& a, const Collider& b);

class Physics {
 public:
  explicit Physics(World& world) : world_(world) {}
  void DetectTriggers();

 private:
  struct Contact {
    Ref<Collider> a;
    Ref<Collider> b;
  };
  static std::uint64_t KeyOf(const Collider* a, const Collider* b);

  World& world_;
  std::vector<Collider*> colliders_;
  std::vector<Contact> contacts_;
  std::vector<Contact> next_;
  std::vector<Contact> scratch_;
  // Sorted pair keys; kept between frames so that detection does not allocate once warm.
  std::vector<std::uint64_t> previousKeys_;
  std::vector<std::uint64_t> currentKeys_;
};

}  // namespace engine
