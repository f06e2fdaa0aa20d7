/*
 * Sinks a flight by starting a separate tween for each listed segment, skipping empty references.
 */
#include "runner/StairsManager.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/tween/Tweens.h"
#include "runner/Stairs.h"

namespace DefaultNamespace {

namespace {
const bool kRegistered =
    engine::RegisterComponent<StairsManager>("StairsManager", engine::Field("stairsList", &StairsManager::stairsList));
}  // namespace

void StairsManager::DisableStairs() {
  for (const engine::Ref<Stairs>& segment : stairsList) {
    if (Stairs* stairs = segment.get()) {
      // Relative, so a segment at height 3 ends at -7 and the steps keep their spacing.
      engine::tween::MoveY(stairs->transform(), -10.0f, 0.5f).SetRelative().SetDelay(0.2f);
    }
  }
}

}  // namespace DefaultNamespace
