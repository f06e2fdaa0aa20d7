#include <algorithm>

#include "engine/content/TypeRegistry.h"
#include "engine/physics/Physics.h"

namespace engine {

void Rigidbody::AddForce(Vec3 /*force*/, ForceMode /*mode*/) {}
void Rigidbody::AddExplosionForce(float /*force*/, Vec3 /*position*/, float /*radius*/, float /*upwardsModifier*/,
                                  ForceMode /*mode*/) {}

void RegisterPhysicsTypes(TypeRegistry& registry) {
  registry.Add(DescribeComponent<Rigidbody>(
      "Rigidbody", Field("isKinematic", &Rigidbody::isKinematic), Field("useGravity", &Rigidbody::useGravity),
      Field("mass", &Rigidbody::mass), Field("drag", &Rigidbody::drag), Field("velocity", &Rigidbody::velocity)));
}

}  // namespace engine
