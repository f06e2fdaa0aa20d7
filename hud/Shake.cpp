/*
 * Registers a component without fields that starts a rotation shake on each enabling.
 */
#include "hud/Shake.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/tween/Tweens.h"

namespace {
const bool kRegistered = engine::RegisterComponent<Shake>("Shake");
}  // namespace

void Shake::OnEnabled() { engine::tween::ShakeRotation(transform(), 2, 10, 10, 90, true); }
