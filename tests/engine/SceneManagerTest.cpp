// The scene manager by build index: the build's scene list is content.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/content/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/content/AssetStreaming.h"
#include "tests/support/ContentSupport.h"

namespace {

using engine::SceneManager;
using testing_support::EngineFixture;
using testing_support::TempContent;

class SceneManagerTest : public EngineFixture {
 protected:
  // The base fixture has already made the engine when the files are written. "Scenes/Unlisted"
  // gets a scene file but no place in the build list, which lets a test tell a scene that exists
  // from one that has an index.
  SceneManagerTest() {
    content.Write("Build", R"({"kind": "build", "scenes": ["Scenes/Splash", "Scenes/One", "Scenes/Two"]})");
    for (const char* key : {"Scenes/Splash", "Scenes/One", "Scenes/Two", "Scenes/Unlisted"}) content.WriteScene(key);
  }
  TempContent content;
};

TEST_F(SceneManagerTest, CountsAndNamesTheBuildsScenes) {
  EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 3);
  EXPECT_EQ(SceneManager::KeyOf(1), "Scenes/One");
  // Valid indices are 0 to 2; one past the end gives an empty key, not an error.
  EXPECT_EQ(SceneManager::KeyOf(3), "");
  EXPECT_EQ(SceneManager::GetActiveScene(), nullptr);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), -1);

  // The direct load needs no frame: the scene is active as soon as the call returns.
  ASSERT_NE(SceneManager::LoadScene(0), nullptr);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 0);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Scenes/Splash");
}

TEST_F(SceneManagerTest, AHeldLoadActivatesOnlyWhenAllowedAndThenCompletes) {
  SceneManager::LoadScene(0);
  engine::AsyncOperation op = SceneManager::LoadSceneAsync(2);
  int completed = 0;
  op.completed().Subscribe(&completed, [&completed](engine::AsyncOperation done) {
    ++completed;
    EXPECT_TRUE(done.isDone());
  });
  op.SetAllowSceneActivation(false);
  Frames(20);
  // However many frames pass, a held load waits at 0.9 and counts as not done; the last tenth
  // stands for the activation.
  EXPECT_EQ(op.progress(), 0.9f);
  EXPECT_FALSE(op.isDone());
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 0);  // the current scene stays

  op.SetAllowSceneActivation(true);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 0);  // not inside the call
  Frames(1);
  EXPECT_TRUE(op.isDone());
  EXPECT_EQ(op.progress(), 1.0f);
  // Subscribers are told once, in the frame of the activation.
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 2);
  EXPECT_EQ(engine.world().openScenes().size(), 2u);  // the kept scene and the new one
}

TEST_F(SceneManagerTest, AnIndexOutsideTheBuildLogsAndFailsOnTheNextFrame) {
  engine::LogCapture log;
  // The message is logged inside the call, but the operation fails only a frame later, which
  // leaves the caller time to subscribe to completed.
  engine::AsyncOperation op = SceneManager::LoadSceneAsync(3);
  bool completed = false;
  op.completed().Subscribe(&completed, [&completed](engine::AsyncOperation) { completed = true; });
  EXPECT_TRUE(
      log.Contains(engine::LogLevel::Error, "Cannot load scene with build index 3: the build lists 3 scene(s)"));
  EXPECT_FALSE(completed);
  Frames(1);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(op.failed());
  // The direct load has no operation to fail, so it returns null.
  EXPECT_EQ(SceneManager::LoadScene(-1), nullptr);
}

TEST_F(SceneManagerTest, ScenesStreamedByKeyKnowTheirBuildIndex) {
  // Both loads are additive, so neither scene replaces the other and both can be asked for their
  // index.
  auto listed = engine::AssetStreaming::Current().LoadScene("Scenes/Two", engine::SceneMode::Additive);
  auto unlisted = engine::AssetStreaming::Current().LoadScene("Scenes/Unlisted", engine::SceneMode::Additive);
  Frames(5);
  ASSERT_TRUE(listed.isDone() && unlisted.isDone());
  // Loaded by key, the scene still gets its position in the list; one that is not listed gets -1.
  EXPECT_EQ(listed.ResultOrThrow().scene()->buildIndex(), 2);
  EXPECT_EQ(unlisted.ResultOrThrow().scene()->buildIndex(), -1);
}

TEST(SceneManagerWithoutList, HasNoScenesAndSaysWhy) {
  testing_support::TempFolder data;
  // The test makes its own engine because the fixture would write a build list. The local named
  // engine does not hide the namespace, as a name before :: is looked up among namespaces and
  // types only.
  engine::Engine engine({.dataFolder = data.path(), .seed = 1, .logToStderr = false});
  TempContent content;
  content.WriteScene("Scenes/Only");
  // Opened before the first question about the list, since that is what logs the missing file.
  engine::LogCapture log;
  EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 0);
  // Exactly one error, and the ASSERT keeps Entries()[0] from being read when there is none.
  ASSERT_EQ(log.Count(engine::LogLevel::Error), 1);
  EXPECT_NE(log.Entries()[0].text.find("Build.json: no such file"), std::string::npos) << log.Entries()[0].text;
}

}  // namespace
