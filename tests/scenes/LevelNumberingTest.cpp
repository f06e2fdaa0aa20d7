// Level numbers as the HUD shows them, mapped to the catalogue's scenes: tutorials
// first, the catalogue's order, then the ordinary levels round again.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "scenes/LevelNumbering.h"

namespace {

using Larkspan::CatalogueSceneAt;
using Larkspan::MakeSceneData;
using Larkspan::SceneDataPtr;
using Larkspan::SceneForLevel;
using Larkspan::SceneType;
using Larkspan::TutorialsWonBefore;

// "T..." names a tutorial, anything else an ordinary level.
std::vector<SceneDataPtr> Catalogue(const std::vector<std::string>& keys) {
  std::vector<SceneDataPtr> catalogue;
  for (const std::string& key : keys) {
    catalogue.push_back(MakeSceneData(key, key.starts_with("T") ? SceneType::Tutorial : SceneType::Default));
  }
  return catalogue;
}

// The shipped catalogue's shape: two tutorials, then eight levels; and the same with
// forty more levels after them.
std::vector<std::string> Shipped(int levels = 8) {
  std::vector<std::string> keys = {"T1", "T2"};
  for (int i = 1; i <= levels; ++i) keys.push_back(std::string("L").append(std::to_string(i)));
  return keys;
}

std::string KeyOf(const SceneDataPtr& scene) { return scene && scene->runtimeKey ? *scene->runtimeKey : "(none)"; }

std::string Keys(const std::vector<SceneDataPtr>& scenes) {
  std::string out;
  for (const SceneDataPtr& s : scenes) out.append(out.empty() ? "" : " ").append(KeyOf(s));
  return out;
}

struct Row {
  std::vector<std::string> catalogue;
  std::int32_t level;
  const char* scene;
  const char* won;  // the tutorials won on the way there
};

TEST(LevelNumbering, EachLevelNumberPlaysTheSceneAPlayerMeetsThere) {
  const std::vector<std::string> middle = {"L1", "T1", "L2", "T2", "L3"};
  const Row rows[] = {
      // Tutorials first, then the catalogue's levels, then the levels alone in a loop.
      {Shipped(), 1, "T1", ""},
      {Shipped(), 2, "T2", "T1"},
      {Shipped(), 3, "L1", "T1 T2"},
      {Shipped(), 10, "L8", "T1 T2"},
      {Shipped(), 11, "L1", "T1 T2"},
      {Shipped(), 18, "L8", "T1 T2"},
      {Shipped(), 19, "L1", "T1 T2"},
      {Shipped(), 100000, "L6", "T1 T2"},  // 99998 = 8 * 12499 + 6
      // A long catalogue: the loop starts after its last entry.
      {Shipped(48), 10, "L8", "T1 T2"},
      {Shipped(48), 50, "L48", "T1 T2"},
      {Shipped(48), 51, "L1", "T1 T2"},
      // Tutorials among the levels are met where they stand, and leave the loop.
      {middle, 1, "L1", ""},
      {middle, 2, "T1", ""},
      {middle, 4, "T2", "T1"},
      {middle, 5, "L3", "T1 T2"},
      {middle, 6, "L1", "T1 T2"},
      {middle, 8, "L3", "T1 T2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.catalogue.size()) + " entries, level " + std::to_string(row.level));
    const std::vector<SceneDataPtr> catalogue = Catalogue(row.catalogue);
    EXPECT_EQ(KeyOf(SceneForLevel(catalogue, row.level)), row.scene);
    EXPECT_EQ(Keys(TutorialsWonBefore(catalogue, row.level)), row.won);
  }
}

// A player who wins every level, with the save recording each won tutorial as the game
// does, meets at each level number the scene the commands name for it.
TEST(LevelNumbering, AgreesWithThePlayOfAPlayerWhoWinsEveryLevel) {
  for (const std::vector<std::string>& keys :
       {Shipped(), Shipped(48), std::vector<std::string>{"L1", "T1", "L2", "T2", "L3"},
        std::vector<std::string>{"L1"}}) {
    SCOPED_TRACE(std::to_string(keys.size()) + " entries");
    const std::vector<SceneDataPtr> catalogue = Catalogue(keys);
    std::vector<SceneDataPtr> won;
    for (std::int32_t level = 1; level <= 3 * static_cast<std::int32_t>(keys.size()) + 1; ++level) {
      const SceneDataPtr played = CatalogueSceneAt(catalogue, won, level);
      ASSERT_EQ(KeyOf(SceneForLevel(catalogue, level)), KeyOf(played)) << "level " << level;
      if (level <= static_cast<std::int32_t>(keys.size())) {
        EXPECT_EQ(KeyOf(played), keys[level - 1]);
      }
      if (played->sceneType == SceneType::Tutorial) won.push_back(played);
    }
  }
}

TEST(LevelNumbering, ACatalogueWithNothingLeftToPlayFails) {
  struct Case {
    std::vector<std::string> catalogue;
    std::int32_t level;
    const char* message;
  };
  const Case cases[] = {
      {{}, 1, "The scene catalogue is empty"},
      // Tutorials only: once both are won nothing is left for level 3.
      {{"T1", "T2"}, 3, "Every scene of the catalogue has been played"},
  };
  for (const Case& c : cases) {
    try {
      (void)SceneForLevel(Catalogue(c.catalogue), c.level);
      ADD_FAILURE() << "level " << c.level << " played a scene";
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(KeyOf(SceneForLevel(Catalogue({"T1", "T2"}), 2)), "T2");
}

}  // namespace
