/*
 * Registers the DecideCollactable component by name during static initialization, without fields.
 */
#include "hud/DecideCollactable.h"

#include "engine/reflect/TypeRegistry.h"

namespace {
const bool kRegistered = engine::RegisterComponent<DecideCollactable>("DecideCollactable");
}  // namespace
