#pragma once
// Level numbers as the player sees them on the HUD ("LEVEL 3"), and the catalogue's
// scene each one plays. The catalogue is played in its order, tutorials included; a
// won tutorial leaves the rotation, so after the last entry the ordinary levels come
// round again. The loader, the headless commands and their tests all map through here.
#include <cstdint>
#include <vector>

#include "core/SceneData.h"

namespace Larkspan {

// The scene the loader picks for level number `level` when the save has won the
// tutorials `played`: `level` less the won tutorials counts through the catalogue's
// remaining entries, from 1, round and round. Throws std::out_of_range for an empty
// catalogue, one whose scenes have all been played, or a position beyond the remaining
// scenes.
SceneDataPtr CatalogueSceneAt(const std::vector<SceneDataPtr>& catalogue, const std::vector<SceneDataPtr>& played,
                              std::int32_t level);

// The tutorials a player has won on reaching level `level` by winning every level
// before it: those of the levels 1 to level - 1, in the order they were won.
std::vector<SceneDataPtr> TutorialsWonBefore(const std::vector<SceneDataPtr>& catalogue, std::int32_t level);

// The scene a player plays at level `level`: catalogue entry `level` up to the
// catalogue's length, then the ordinary levels in a loop. Throws as CatalogueSceneAt.
SceneDataPtr SceneForLevel(const std::vector<SceneDataPtr>& catalogue, std::int32_t level);

}  // namespace Larkspan
