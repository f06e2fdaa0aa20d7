// The build-index level manager: the next scene of the build, preloaded and held.
#include <gtest/gtest.h>

#include "engine/device/KeyValueStore.h"
#include "engine/content/SceneManager.h"
#include "scenes/LevelManager.h"
#include "tests/support/ContentSupport.h"

// Exercises a level manager that works by build index, against a written content folder of four
// scenes. The main path opens a scene by index and reports the level won or lost; the manager then
// stores the target index and keeps the preloaded scene pending until ActivateScene is called. The
// fixture's helpers follow that order: StartAt, then ExpectHeld, then ExpectActivatedAs. This
// struct lets them ask whether a scene is pending.
struct LevelManagerTestAccess {
  static bool Pending() { return LevelManager::PendingScene().has_value(); }
};

namespace {

using engine::SceneManager;
using testing_support::EngineFixture;
using testing_support::TempContent;

class LevelManagerTest : public EngineFixture {
 protected:
  LevelManagerTest() {
    // The order of this list gives the build indexes the tests use as bare numbers: Scenes/Splash
    // is 0 and the levels are 1 to 3.
    content.Write("Build", R"({"kind": "build", "scenes": ["Scenes/Splash", "Scenes/L1", "Scenes/L2", "Scenes/L3"]})");
    for (const char* key : {"Scenes/Splash", "Scenes/L1", "Scenes/L2", "Scenes/L3"}) content.WriteScene(key);
  }
  engine::KeyValueStore& store() { return engine.keyValueStore(); }
  // A failed ASSERT here leaves only this helper; the calling test carries on.
  void StartAt(int buildIndex) {
    ASSERT_NE(SceneManager::LoadScene(buildIndex), nullptr);
    ASSERT_EQ(LevelManager::GetLevelIndex(), buildIndex);
  }
  // The preload stays held: many frames later the same scene is still active.
  void ExpectHeld(int activeIndex) {
    Frames(30);
    EXPECT_EQ(LevelManager::GetLevelIndex(), activeIndex);
    EXPECT_TRUE(LevelManagerTestAccess::Pending());
  }
  void ExpectActivatedAs(int buildIndex) {
    LevelManager::ActivateScene();
    Frames(1);
    EXPECT_EQ(LevelManager::GetLevelIndex(), buildIndex);
    EXPECT_FALSE(LevelManagerTestAccess::Pending());
  }
  TempContent content;
};

struct Completion {
  int active;
  int target;
};
void PrintTo(const Completion& c, std::ostream* out) { *out << "active " << c.active << ", target " << c.target; }

class LevelCompletedTest : public LevelManagerTest, public ::testing::WithParamInterface<Completion> {};

// From index 3, the last of four, the next would be 4, which the build does not have. The expected
// target is then 1, so the wrap skips the splash at index 0.
TEST_P(LevelCompletedTest, PreloadsTheNextBuildIndexAndWrapsPastTheFirst) {
  const Completion c = GetParam();
  StartAt(c.active);
  store().SetInt("Level", 5);
  LevelManager::LevelCompleted();
  EXPECT_EQ(store().GetInt("Level"), 6);
  EXPECT_EQ(store().GetInt("Last Scene"), c.target);
  ExpectHeld(c.active);
  ExpectActivatedAs(c.target);
}

INSTANTIATE_TEST_SUITE_P(BuildOfFour, LevelCompletedTest,
                         ::testing::Values(Completion{0, 1}, Completion{1, 2}, Completion{2, 3}, Completion{3, 1}),
                         [](const auto& info) { return "FromIndex" + std::to_string(info.param.active); });

TEST_F(LevelManagerTest, FailingPreloadsTheSameSceneAndLeavesTheLevelCounter) {
  StartAt(2);
  LevelManager::LevelFailed();
  EXPECT_EQ(store().GetInt("Last Scene"), 2);
  EXPECT_FALSE(store().HasKey("Level"));
  ExpectHeld(2);
  // The active index is 2 before and after, so it cannot show the activation; the object count and
  // the cleared pending state have to.
  LevelManager::ActivateScene();
  Frames(1);
  EXPECT_EQ(LevelManager::GetLevelIndex(), 2);
  EXPECT_EQ(engine.world().activeScene()->objects().size(), 1u);  // a fresh copy of the scene
  EXPECT_FALSE(LevelManagerTestAccess::Pending());
}

TEST_F(LevelManagerTest, TheLevelCounterStartsAtOne) {
  StartAt(1);
  EXPECT_EQ(LevelManager::GetPrefIndex(), 1);
  LevelManager::LevelCompleted();
  EXPECT_EQ(LevelManager::GetPrefIndex(), 2);
}

TEST_F(LevelManagerTest, LoadLastSceneLoadsTheStoredIndexAtOnceOrTheFirstLevel) {
  StartAt(0);
  // With no index stored yet the load falls back to 1, although the active scene is 0.
  LevelManager::LoadLastScene();
  Frames(5);
  EXPECT_EQ(LevelManager::GetLevelIndex(), 1);
  store().SetInt("Last Scene", 3);
  LevelManager::LoadLastScene();
  Frames(5);
  EXPECT_EQ(LevelManager::GetLevelIndex(), 3);
  EXPECT_FALSE(LevelManagerTestAccess::Pending());
}

TEST_F(LevelManagerTest, ActivatingWithNothingPendingDoesNothing) {
  StartAt(2);
  LevelManager::ActivateScene();
  Frames(5);
  EXPECT_EQ(LevelManager::GetLevelIndex(), 2);
  EXPECT_EQ(engine.world().openScenes().size(), 2u);
}

}  // namespace
