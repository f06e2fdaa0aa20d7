/*
 * Registers the catalogue as an asset type, binding its loading screen key and scene list to field
 * names.
 */
#include "scenes/SceneDataContainer.h"

#include "engine/reflect/TypeRegistry.h"

namespace Larkspan {

namespace {
const bool kRegistered = engine::RegisterAsset<SceneDataContainer>(
    "SceneDataContainer", engine::Field("loadingScreen", &SceneDataContainer::loadingScreen),
    engine::Field("sceneData", &SceneDataContainer::sceneData));
}  // namespace

}  // namespace Larkspan
