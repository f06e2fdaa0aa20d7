/*
 * Turns forces into two pending sums, an acceleration and a velocity change, without touching the
 * velocity itself. An explosion is reduced to one force and goes through the same entry, so both
 * share its mass and finiteness rules.
 */
#include <algorithm>
#include <cmath>

#include "engine/reflect/TypeRegistry.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace {

// The comparison is false for NaN, so a NaN mass also becomes 1e-4.
float SafeMass(float mass) { return mass >= 1e-4f ? mass : 1e-4f; }

}  // namespace

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (isKinematic) return;
  // One NaN or infinity would stay in the sum through every later addition.
  if (!std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(force.z)) return;
  switch (mode) {
    case ForceMode::Force: pendingAcceleration_ += force / SafeMass(mass); break;
    case ForceMode::Acceleration: pendingAcceleration_ += force; break;
    case ForceMode::Impulse: pendingVelocityChange_ += force / SafeMass(mass); break;
    case ForceMode::VelocityChange: pendingVelocityChange_ += force; break;
  }
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
  if (isKinematic) return;
  const Vec3 centre = transform().position();
  // Only the direction uses the lowered origin; falloff is measured from `position`, so lift does
  // not weaken the push.
  const Vec3 origin = position - Vec3(0, upwardsModifier, 0);
  // The distance counts to the body's nearest surface, so a large body next to the
  // explosion feels it fully.
  float distance = glm::length(centre - position);
  for (const auto& component : object().components()) {
    const auto* collider = ComponentCast<Collider>(component.get());
    if (collider && collider->IsAlive() && collider->enabled) {
      distance = std::min(distance, glm::length(collider->ClosestPoint(position) - position));
    }
  }
  float falloff = 1.0f;
  if (radius > 0) {
    if (distance > radius) return;
    // With force 10, radius 4 and distance 1, falloff is 0.75 and the push 7.5.
    falloff = 1.0f - distance / radius;
  }
  Vec3 direction = centre - origin;
  const float length = glm::length(direction);
  // A body at the origin has no direction to normalise, so it goes straight up.
  direction = length > 1e-6f ? direction / length : Vec3(0, 1, 0);
  AddForce(direction * (force * falloff), mode);
}

void RegisterPhysicsTypes(TypeRegistry& registry) {
  registry.Add(DescribeComponent<Rigidbody>(
      "Rigidbody", Field("isKinematic", &Rigidbody::isKinematic), Field("useGravity", &Rigidbody::useGravity),
      Field("mass", &Rigidbody::mass), Field("drag", &Rigidbody::drag), Field("velocity", &Rigidbody::velocity)));
}

}  // namespace engine
