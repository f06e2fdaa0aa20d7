#pragma once
// Colliders, trigger volumes and rigid bodies.
//
// Each frame, in the physics phase after late update, rigid bodies move in fixed
// steps (gravity, forces, velocity), then the trigger detection compares the
// overlapping pairs (at least one of them a trigger, at least one of them carrying a
// rigid body: on its own object or an ancestor) with the pairs of the last frame
// and tells the behaviours of both objects who entered and who left. Two volumes
// without a body (the level's static triggers) never report each other. A behaviour
// that has not had its first-frame step has it before its object hears of a trigger. Only a real
// separation counts as leaving: a collider that is destroyed, hidden or switched off
// drops out of its pairs without an exit call. Bodies do not push each other or rest
// on solid colliders: there is no contact response, only trigger events.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/MathUtil.h"
#include "engine/scene/Object.h"

namespace engine {

class World;
class TypeRegistry;

// The shapes the trigger detection knows; any other collider meets everything in the
// broad phase and is tested through ClosestPoint.
enum class ColliderShape : std::uint8_t { Other, Box, Sphere };

class Collider : public Component {
 public:
  bool isTrigger = false;
  bool enabled = true;

  [[nodiscard]] ColliderShape shape() const { return shape_; }

  // The point of the collider nearest to `point` (the point itself when inside).
  [[nodiscard]] virtual Vec3 ClosestPoint(Vec3 point) const = 0;
  // The collider's tag is the tag of its object ("Stairs", "Money", ...).
  [[nodiscard]] const std::string& tag() const { return object().tag(); }
  [[nodiscard]] bool CompareTag(std::string_view wanted) const { return object().CompareTag(wanted); }
  [[nodiscard]] std::string_view TypeName() const override { return "Collider"; }

 protected:
  explicit Collider(ColliderShape shape = ColliderShape::Other) : shape_(shape) {}

 private:
  ColliderShape shape_;
};

// A box around `center` with edge lengths `size`, in the object's local space.
class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(ColliderShape::Box) {}
  Vec3 center{0.0f};
  Vec3 size{1.0f};

  [[nodiscard]] Vec3 ClosestPoint(Vec3 point) const override;
  [[nodiscard]] std::string_view TypeName() const override { return "BoxCollider"; }
};

// A sphere; the object's largest scale component scales the radius.
class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(ColliderShape::Sphere) {}
  Vec3 center{0.0f};
  float radius = 0.5f;

  [[nodiscard]] Vec3 WorldCenter() const;
  [[nodiscard]] float WorldRadius() const;
  [[nodiscard]] Vec3 ClosestPoint(Vec3 point) const override;
  [[nodiscard]] std::string_view TypeName() const override { return "SphereCollider"; }
};

bool Overlaps(const Collider& a, const Collider& b);

// How a force changes a body: Force and Acceleration act over one fixed step
// (Force divided by mass), Impulse and VelocityChange at once (Impulse divided by mass).
enum class ForceMode : std::int32_t { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

// A body that moves its object under gravity and forces. A kinematic body is left
// alone by the simulation (other code moves it) and ignores forces. The body's centre
// is its object's world position; it does not rotate.
class Rigidbody : public Component {
 public:
  bool isKinematic = false;
  bool useGravity = true;
  float mass = 1.0f;  // values below 1e-4 count as 1e-4
  // Slows the body down: the velocity loses this fraction per second (roughly).
  float drag = 0.0f;
  Vec3 velocity{0.0f};  // world units per second

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  // Pushes the body away from `position`: full `force` at the centre, falling off
  // linearly to 0 at `radius` (distance from `position` to the body's nearest collider
  // point, or to its centre when it has no collider). Nothing beyond the radius; a
  // radius of 0 or less pushes with the full force at any distance.
  // `upwardsModifier` moves the explosion's centre down by that much, lifting the body.
  void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  // Force per unit mass and velocity change waiting for the next fixed step.
  [[nodiscard]] Vec3 pendingAcceleration() const { return pendingAcceleration_; }
  [[nodiscard]] Vec3 pendingVelocityChange() const { return pendingVelocityChange_; }

  [[nodiscard]] std::string_view TypeName() const override { return "Rigidbody"; }

 private:
  friend class Physics;
  Vec3 pendingAcceleration_{0.0f};
  Vec3 pendingVelocityChange_{0.0f};
};

class Physics {
 public:
  explicit Physics(World& world) : world_(world) {}

  Vec3 gravity{0.0f, -9.81f, 0.0f};
  // The simulation's fixed step in seconds of game time, and the most steps one
  // frame may take (a long frame drops the rest rather than stall).
  float fixedDeltaTime = 0.02f;
  int maxStepsPerFrame = 8;

  // The physics phase of a frame: rigid bodies, then trigger detection.
  void Step(float deltaSeconds);
  // Moves the non-kinematic bodies of shown objects by as many fixed steps as the
  // game time since the last call allows.
  void Simulate(float deltaSeconds);
  // One fixed step of every non-kinematic body found by the last CollectBodies.
  void StepBodies(float stepSeconds);
  // Finds the bodies of shown objects (Simulate does, before its steps).
  void CollectBodies();
  void DetectTriggers();

 private:
  struct Contact {
    Ref<Collider> a;
    Ref<Collider> b;
  };
  // A collider's world shape, worked out once per detection.
  struct Shape {
    enum class Kind : std::uint8_t { Sphere, Box, Other } kind = Kind::Other;
    Vec3 centre{0.0f};
    Vec3 axes[3]{};
    Vec3 half{0.0f};
    float radius = 0;
    Vec3 lo{0.0f};
    Vec3 hi{0.0f};
  };
  static std::uint64_t KeyOf(const Collider* a, const Collider* b);
  // Whether a rigid body carries the collider: on its object or an ancestor.
  static bool CarriesBody(const Collider& collider);
  static Shape WorldShape(const Collider& collider);
  // What is known of a collider's world shape, kept while its placement stamp and its
  // own centre, size and radius stay: the shape as last worked out (`exact`), or only
  // a sphere that surely holds it (for a moved collider far from every body).
  struct KeptShape {
    std::uint64_t stamp = 0;
    ColliderShape kind = ColliderShape::Other;
    bool exact = false;
    Vec3 center{0.0f};
    Vec3 size{0.0f};
    float radius = 0;
    Shape shape;  // when exact
    // When not exact: the sphere, and the object's local position and scale it was
    // worked out for (an object that only moves or turns in its parent stays within
    // the sphere grown by how far it moved).
    Vec3 nearCentre{0.0f};
    float nearRadius = 0;
    Vec3 nearLo{0.0f};  // the sphere's bounds
    Vec3 nearHi{0.0f};
    Vec3 nearFrom{0.0f};
    Vec3 nearScale{0.0f};
    // The ancestors' part of the sphere, kept while the parent's placement stamp stays:
    // how much they can stretch a length, and the bound on the values met on the way
    // up (pathBase + pathGain * the bound at the collider's own node), over pathDepth nodes.
    std::uint64_t parentStamp = 0;
    float pathGain = 1;
    float pathBase = 0;
    float pathDepth = 0;
  };
  static const Shape& KeptWorldShape(const Collider& collider, KeptShape& kept);
  static bool KeptStillHolds(const Collider& collider, const KeptShape& kept, std::uint64_t stamp);
  // Whether the collider's centre, size and radius are those kept.
  static bool SameInputs(const Collider& collider, const KeptShape& kept);
  static const Shape& RefreshKept(const Collider& collider, KeptShape& kept, std::uint64_t stamp);
  // Keeps the fields of the collider that its shape is worked out from, with the stamp.
  static void KeepInputs(const Collider& collider, KeptShape& kept, std::uint64_t stamp);
  // Works out a sphere that surely holds the collider's shape however its object is
  // turned, without the shape itself (false for a shape it cannot bound).
  static bool RefreshNear(const Collider& collider, KeptShape& kept, std::uint64_t stamp);
  // Whether the moved collider surely lies apart from every body (without its exact
  // shape).
  static bool FarFromBodies(const Collider& collider, KeptShape& kept, std::uint64_t stamp,
                            std::span<const Shape* const> bodies);
  // Whether the box lies apart from the bounds of every body.
  static bool ApartFromBodies(Vec3 lo, Vec3 hi, std::span<const Shape* const> bodies);
  static bool ShapesOverlap(const Shape& a, const Shape& b, const Collider& ca, const Collider& cb);
  // Whether the world bounds of a and b are apart (the first test of Meet).
  static bool BoundsApart(const Shape& sa, const Shape& sb);
  // Whether colliders a and b (world shapes sa, sb) touch as a trigger pair;
  // `eitherBody` says whether a body carries one of them.
  static bool Meet(const Shape& sa, const Shape& sb, const Collider& a, const Collider& b, bool eitherBody);

  World& world_;
  double accumulated_ = 0;
  std::vector<Rigidbody*> bodies_;
  std::vector<Collider*> colliders_;
  // Colliders and bodies of live, shown objects, gathered again only when the world's
  // structure changes (a collider's own switch is read every frame).
  std::vector<Collider*> shownColliders_;
  std::vector<std::uint8_t> shownWithBody_;  // beside shownColliders_: carried by a body
  std::vector<KeptShape> shownShapes_;       // beside shownColliders_
  std::vector<std::uint32_t> shownBodied_;   // indices in shownColliders_ of those carried by a body
  std::vector<Collider*> keptColliders_;     // the gathering before, while gathering
  std::vector<KeptShape> keptShapes_;
  std::vector<std::uint8_t> withBody_;  // beside colliders_
  std::vector<Rigidbody*> shownBodies_;
  std::uint64_t gatheredVersion_ = ~std::uint64_t{0};
  void GatherIfChanged();
  // Up to this many colliders carried by bodies, each is tested against every other
  // collider; more are swept.
  static constexpr std::size_t kBodiesTestedAlone = 8;
  // Adds the pair of colliders_[i] and colliders_[j] to pairs_ when they meet.
  void TestPair(std::uint32_t i, std::uint32_t j);
  void SweepPairs();
  // With many bodies: the colliders switched on, and beside them their kept shapes.
  std::vector<const Shape*> shapes_;
  std::vector<std::uint32_t> bodied_;  // of shownBodied_, those switched on
  std::vector<std::uint32_t> order_;
  // Last frame's colliders and sweep order, reused while the colliders stay the same.
  std::vector<Collider*> lastColliders_;
  std::vector<std::uint32_t> sweepOrder_;
  int sweepAxis_ = -1;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs_;
  std::vector<Contact> contacts_;
  std::vector<Contact> next_;
  std::vector<Contact> scratch_;
  // Sorted pair keys; kept between frames so that detection does not allocate once warm.
  std::vector<std::uint64_t> previousKeys_;
  std::vector<std::uint64_t> currentKeys_;
};

// Registers Rigidbody with its fields (the colliders are registered with the engine's types).
void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace engine
