/*
 * Registers the staircase component and, on its first frame, turns its slope angle in degrees into
 * a direction vector.
 */
#include "runner/Stairs.h"

#include <cmath>
#include <numbers>

#include "engine/reflect/TypeRegistry.h"
#include "runner/StairsManager.h"

namespace DefaultNamespace {

namespace {
const bool kRegistered = engine::RegisterComponent<Stairs>(
    "Stairs", engine::Field("manager", &Stairs::manager), engine::Field("angle", &Stairs::angle),
    engine::Field("stepRise", &Stairs::stepRise).AtLeast(0), engine::Field("showGizmo", &Stairs::showGizmo),
    engine::Field("radius", &Stairs::radius).AtLeast(0));
}  // namespace

void Stairs::OnFirstFrame() {
  const float radians = angle * std::numbers::pi_v<float> / 180.0f;
  // The vector has length 1 and no sideways part: 0 degrees points along +z, and 30 degrees gives
  // about (0, 0.5, 0.87).
  _vector = engine::Vec3(0.0f, std::sin(radians), std::cos(radians));
}

}  // namespace DefaultNamespace
