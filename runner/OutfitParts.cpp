/*
 * Passes its own enabling and disabling on to the listed objects, skipping references that are
 * empty.
 */
#include "runner/OutfitParts.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/Object.h"

namespace {
const bool kRegistered =
    engine::RegisterComponent<OutfitParts>("OutfitParts", engine::Field("parts", &OutfitParts::parts));
}  // namespace

void OutfitParts::Show(bool shown) {
  for (const auto& part : parts) {
    if (engine::Object* object = part.get()) object->SetActive(shown);
  }
}
