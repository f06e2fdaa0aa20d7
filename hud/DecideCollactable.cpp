#include "hud/DecideCollactable.h"

#include "engine/content/TypeRegistry.h"

namespace {
const bool kRegistered = engine::RegisterComponent<DecideCollactable>("DecideCollactable");
}  // namespace
