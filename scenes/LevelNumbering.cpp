/*
 * Maps a level number to a scene by arithmetic on the catalogue's size and the list of won
 * tutorials. CatalogueSceneAt does one lookup for a given list; TutorialsWonBefore rebuilds that
 * list by repeating the lookup for each earlier level, and SceneForLevel joins the two. Nothing is
 * stored between calls, so equal arguments give equal answers.
 */
#include "scenes/LevelNumbering.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Larkspan {

namespace {

// A null catalogue entry never counts as played, so it keeps its place among the remaining
// entries.
bool WasPlayed(const SceneDataPtr& entry, const std::vector<SceneDataPtr>& played) {
  return std::any_of(played.begin(), played.end(),
                     [&](const SceneDataPtr& p) { return entry && entry->Equals(p.get()); });
}

bool AnyTutorialLeft(const std::vector<SceneDataPtr>& catalogue, const std::vector<SceneDataPtr>& played) {
  return std::any_of(catalogue.begin(), catalogue.end(), [&](const SceneDataPtr& entry) {
    return entry && entry->sceneType == SceneType::Tutorial && !WasPlayed(entry, played);
  });
}

}  // namespace

SceneDataPtr CatalogueSceneAt(const std::vector<SceneDataPtr>& catalogue, const std::vector<SceneDataPtr>& played,
                              std::int32_t level) {
  // 64-bit, so that extreme level numbers cannot overflow.
  const auto count = static_cast<std::int64_t>(catalogue.size());
  const auto playedCount = static_cast<std::int64_t>(played.size());
  if (count == 0) throw std::out_of_range("The scene catalogue is empty");
  if (playedCount == count) throw std::out_of_range("Every scene of the catalogue has been played");

  // With five entries, two of them played, level 8 gives l = 6 and n = 3, so r = 0 and the
  // position is 3, the last remaining one. Level 7 gives l = 5, r = 2 and position 2. The floor of
  // 1 covers levels not above the played count.
  const std::int64_t l = std::max<std::int64_t>(1, std::int64_t{level} - playedCount);
  const std::int64_t n = count - playedCount;
  const std::int64_t r = l % n;  // truncating; never negative because l >= 1
  const std::int64_t position = r != 0 ? r : n;

  std::vector<SceneDataPtr> remaining;
  for (const SceneDataPtr& entry : catalogue) {
    if (!WasPlayed(entry, played)) remaining.push_back(entry);
  }
  // n comes from the list sizes but remaining from comparing entries, so the two can differ. For a
  // catalogue A, A, B with A played, n is 2 but one entry remains, and position 2 throws.
  if (position < 1 || position > static_cast<std::int64_t>(remaining.size())) {
    throw std::out_of_range("Level " + std::to_string(level) + " maps to position " + std::to_string(position) +
                            " of " + std::to_string(remaining.size()) + " remaining scene(s)");
  }
  return remaining[static_cast<std::size_t>(position - 1)];
}

std::vector<SceneDataPtr> TutorialsWonBefore(const std::vector<SceneDataPtr>& catalogue, std::int32_t level) {
  // Played out level by level, as the save records a won tutorial. Once no tutorial is
  // left the record no longer changes, so a long run of later levels costs nothing.
  std::vector<SceneDataPtr> won;
  for (std::int32_t before = 1; before < level && AnyTutorialLeft(catalogue, won); ++before) {
    const SceneDataPtr scene = CatalogueSceneAt(catalogue, won, before);
    if (scene && scene->sceneType == SceneType::Tutorial) won.push_back(scene);
  }
  return won;
}

// For tutorial T, level A, tutorial U and level B, levels 1 to 4 play T, A, U, B. Level 5 then has
// two won tutorials: 5 - 2 = 3 over two remaining entries gives position 1, which is A.
SceneDataPtr SceneForLevel(const std::vector<SceneDataPtr>& catalogue, std::int32_t level) {
  return CatalogueSceneAt(catalogue, TutorialsWonBefore(catalogue, level), level);
}

}  // namespace Larkspan
