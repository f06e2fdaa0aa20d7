// The asset streaming layer: initialise, load and release assets, stream scenes with
// activation held, activate them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/World.h"
#include "engine/content/AssetStreaming.h"
#include "engine/reflect/TypeRegistry.h"
#include "tests/support/ContentSupport.h"

namespace {

using engine::SceneMode;
using testing_support::EngineFixture;
using testing_support::StartTask;
using testing_support::TempContent;

// Writes what happens to it into a shared list.
class Recorder : public engine::Behaviour {
 public:
  // Tests set this after AddComponent has returned, so what happens during that call is not
  // recorded. Null switches the recording off.
  std::vector<std::string>* log = nullptr;

 protected:
  void OnEnabled() override { Note("enabled"); }
  void OnDisabled() override { Note("disabled"); }
  void OnDestroyed() override { Note("destroyed"); }

 private:
  // Entries read "<object name> <event>", for example "Hud disabled", so one list shows the order
  // across objects and scenes.
  void Note(const std::string& what) {
    if (log) log->push_back(object().name() + " " + what);
  }
};

struct StreamedSettings {
  std::string title;
};
// Runs during static initialisation, before a test loads anything. The name given here is the one
// that asset files carry in "type", and `title` is the field that is filled from "fields".
const bool kRegistered =
    engine::RegisterAsset<StreamedSettings>("StreamedSettings", engine::Field("title", &StreamedSettings::title));

class StreamingTest : public EngineFixture {
 protected:
  engine::AssetStreaming& streaming() { return engine::AssetStreaming::Current(); }

  // A scene of `count` objects, each a placed template with a child.
  void WriteBigScene(std::string_view key, int count) {
    // Every placement of this template makes two objects, Post and its child Top, so a count of
    // 600 gives a scene of 1200 objects from only two files.
    content.Write("Templates/Post", R"({"kind": "template", "root": {"name": "Post", "children": [{"name": "Top"}]}})");
    std::string objects;
    for (int i = 0; i < count; ++i) {
      // The separator goes before every entry but the first, since JSON allows no comma after the
      // last one.
      objects +=
          (i ? ", " : "") + std::string(R"({"template": "Templates/Post", "name": "Post )") + std::to_string(i) + "\"}";
    }
    content.Write(key, R"({"kind": "scene", "objects": [)" + objects + "]}");
  }

  TempContent content;
};

TEST_F(StreamingTest, AHeldSceneReportsHonestProgressStopsAtPointNineAndWaits) {
  WriteBigScene("Scenes/Big", 600);  // 2 files and 1200 objects: several frames of work
  engine::Scene& current = engine.world().CreateScene("Current");
  auto handle = streaming().LoadScene("Scenes/Big", SceneMode::Single, /*activateOnLoad=*/false);
  EXPECT_FLOAT_EQ(handle.percentComplete(), 0.0f);
  EXPECT_FALSE(handle.isDone());

  std::vector<float> seen;
  // The limit of 100 frames turns a load that never finishes into a failed assertion instead of a
  // hanging test.
  while (!handle.isDone() && seen.size() < 100) {
    Frames(1);
    seen.push_back(handle.percentComplete());
  }
  ASSERT_TRUE(handle.isDone());
  ASSERT_FALSE(handle.failed()) << handle.error();
  // 1200 objects at 512 a frame take three frames (512, 512 and 176); with one frame for each of
  // the two files that makes five.
  EXPECT_GE(seen.size(), 5u);  // two files, then 1200 objects at 512 steps a frame
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]) << "frame " << i;
  // Only the last entry may be 0.9, because that value stands for a scene that is fully built and
  // ready to be activated.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_LT(seen[i], 0.9f) << "frame " << i;
  EXPECT_GT(seen[seen.size() / 2], 0.0f);
  EXPECT_EQ(seen.back(), 0.9f);

  // Held: it stays ready at 0.9 and the current scene stays on screen.
  Frames(10);
  EXPECT_EQ(handle.percentComplete(), 0.9f);
  EXPECT_EQ(engine.world().activeScene(), &current);
  engine::SceneInstance instance = handle.ResultOrThrow();
  ASSERT_NE(instance.scene(), nullptr);
  // The scene is complete with all its objects but not yet part of the running world, which is
  // what lets a game hold it back.
  EXPECT_FALSE(instance.scene()->isLive());
  EXPECT_EQ(instance.scene()->objects().size(), 1200u);

  // Activation completes on a later frame, from the frame loop, not inside the call.
  engine::AsyncOperation activation = instance.ActivateAsync();
  int completions = 0;
  // Subscribed before the frame that completes the operation, so the count must go from 0 to 1
  // there; the check after two more frames makes sure that the completion is reported once.
  activation.completed().Subscribe(&completions, [&completions](engine::AsyncOperation) { ++completions; });
  EXPECT_FALSE(activation.isDone());
  EXPECT_EQ(engine.world().activeScene(), &current);
  Frames(1);
  EXPECT_TRUE(activation.isDone());
  EXPECT_FALSE(activation.failed());
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(instance.isActive());
  EXPECT_EQ(engine.world().activeScene(), instance.scene());
  EXPECT_EQ(engine.world().activeScene()->name(), "Scenes/Big");
  // The last tenth of the progress belongs to activation, so a held scene never reports 1.0.
  EXPECT_EQ(handle.percentComplete(), 1.0f);
  Frames(2);
  EXPECT_EQ(completions, 1);
}

// Overlay was created after Old and is closed before it, while the objects within Old go in the
// order they were created. Kept has a recorder too, so its absence from the expected list shows
// that it was neither disabled nor destroyed on the way.
TEST_F(StreamingTest, SingleModeActivationClosesEveryOpenSceneButTheKeptObjects) {
  content.WriteScene("Scenes/Next", {"Newcomer"});
  std::vector<std::string> log;
  engine::Scene& old = engine.world().CreateScene("Old");
  for (const char* name : {"First", "Second"}) old.CreateObject(name).AddComponent<Recorder>().log = &log;
  engine::Object& kept = old.CreateObject("Kept");
  kept.AddComponent<Recorder>().log = &log;
  engine.world().KeepAcrossLoads(kept);
  engine.world().CreateScene("Overlay").CreateObject("Hud").AddComponent<Recorder>().log = &log;
  // Drops whatever the set-up noted, so that the list holds only what the load causes.
  log.clear();

  auto handle = streaming().LoadScene("Scenes/Next");  // activates on load
  Frames(6);
  ASSERT_TRUE(handle.isDone());
  ASSERT_FALSE(handle.failed()) << handle.error();
  // Every behaviour of a closing scene is disabled before any is destroyed.
  EXPECT_EQ(log, (std::vector<std::string>{"Hud disabled", "Hud destroyed", "First disabled", "Second disabled",
                                           "First destroyed", "Second destroyed"}));
  EXPECT_TRUE(kept.IsAlive());
  ASSERT_EQ(engine.world().openScenes().size(), 2u);  // the kept scene and the new one
  EXPECT_EQ(engine.world().activeScene()->name(), "Scenes/Next");
  kept.GetComponent<Recorder>()->log = nullptr;  // the log goes before the engine
}

TEST_F(StreamingTest, AdditiveModeKeepsTheOpenScenes) {
  content.WriteScene("Scenes/Extra");
  engine::Scene& first = engine.world().CreateScene("First");
  auto handle = streaming().LoadScene("Scenes/Extra", SceneMode::Additive);
  Frames(6);
  ASSERT_TRUE(handle.isDone());
  // The test opens two of these itself, First and Scenes/Extra; the world has one more open.
  EXPECT_EQ(engine.world().openScenes().size(), 3u);
  // An additive load adds its scene without making it the active one.
  EXPECT_EQ(engine.world().activeScene(), &first);
}

TEST_F(StreamingTest, AFailedLoadReportsTheFileAndRethrowsWhereItIsAwaited) {
  auto handle = streaming().LoadScene("Scenes/Missing", SceneMode::Single, false);
  // The handle is passed as a parameter, which is copied into the coroutine's frame. A capture
  // would live in the lambda object, which is destroyed at the end of this statement while the
  // coroutine is still waiting.
  auto awaited = StartTask([](engine::SceneLoadHandle h) -> engine::Task<int> {
    (void)co_await h;
    co_return 1;
  }(handle));
  Frames(3);
  ASSERT_TRUE(handle.failed());
  // A failed load counts as done as well, so loops that wait for isDone come to an end and have to
  // check failed afterwards.
  EXPECT_TRUE(handle.isDone());
  EXPECT_NE(handle.error().find("Scenes/Missing.json: no such file"), std::string::npos) << handle.error();
  EXPECT_THROW((void)handle.ResultOrThrow(), std::runtime_error);
  ASSERT_TRUE(awaited->done);
  // The error passes through co_await into the waiting task with its text unchanged.
  EXPECT_EQ(awaited->ErrorText(), handle.error());
  // Activating what failed fails too, on the next frame.
  auto activation = engine::SceneInstance().ActivateAsync();
  Frames(1);
  EXPECT_TRUE(activation.failed());
}

TEST_F(StreamingTest, AssetsLoadOnALaterFrameAndAreReleased) {
  content.Write("Settings", R"({"kind": "asset", "type": "StreamedSettings", "fields": {"title": "Ledger"}})");
  auto handle = streaming().LoadAsset<StreamedSettings>("Settings");
  EXPECT_FALSE(handle.isDone());
  // Until the load is done the result is null, so callers have to check isDone or wait.
  EXPECT_EQ(handle.Result(), nullptr);
  Frames(1);
  ASSERT_TRUE(handle.isDone());
  ASSERT_FALSE(handle.failed()) << handle.error();
  // This is a shared owner of the asset, which is why the title can still be read after the handle
  // has been released.
  std::shared_ptr<StreamedSettings> settings = handle.Result();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->title, "Ledger");

  streaming().Release(handle);
  EXPECT_FALSE(handle.valid());
  EXPECT_EQ(settings->title, "Ledger");  // still held here
  // The capture starts after the first release, so the warning checked below can only come from
  // the second one.
  engine::LogCapture log;
  streaming().Release(handle);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Releasing an asset handle that is not valid"));
}

TEST_F(StreamingTest, AssetLoadsFailForTheWrongTypeOrAnUnregisteredOne) {
  content.Write("Settings", R"({"kind": "asset", "type": "SomethingElse"})");
  auto wrong = streaming().LoadAsset<StreamedSettings>("Settings");
  // A type known only to this test and never registered, so the load fails on the type asked for
  // and not on what the file holds.
  struct Unregistered {};
  auto unregistered = streaming().LoadAsset<Unregistered>("Settings");
  Frames(1);
  ASSERT_TRUE(wrong.failed());
  EXPECT_EQ(wrong.error(), R"(Settings.json: holds a "SomethingElse", not a "StreamedSettings")");
  ASSERT_TRUE(unregistered.failed());
  EXPECT_NE(unregistered.error().find("is not registered as a data asset"), std::string::npos);
}

TEST_F(StreamingTest, InitializeCompletesOnALaterFrameAndFailsWithoutAFolder) {
  // Nothing has been written through `content` in this test, so the folder is created by hand for
  // the first call to succeed.
  std::filesystem::create_directories(content.root());
  auto ok = streaming().Initialize();
  EXPECT_FALSE(ok.isDone());
  Frames(1);
  EXPECT_TRUE(ok.isDone());
  EXPECT_FALSE(ok.failed());
  EXPECT_TRUE(streaming().initialized());

  streaming().SetContentFolder(content.root() / "nowhere");
  auto missing = streaming().Initialize();
  Frames(1);
  ASSERT_TRUE(missing.failed());
  EXPECT_EQ(missing.error(), "Content folder \"" + (content.root() / "nowhere").string() + "\" does not exist");
}

TEST_F(StreamingTest, StreamingTheSameSceneTwiceTakesTheSameFrames) {
  WriteBigScene("Scenes/Big", 700);
  // Gives the number of frames until the held scene is ready. Frames are counted and not time, so
  // the speed of the machine has no influence on the result.
  auto framesToReady = [&] {
    auto handle = streaming().LoadScene("Scenes/Big", SceneMode::Single, false);
    int frames = 0;
    while (!handle.isDone() && frames < 100) {
      Frames(1);
      ++frames;
    }
    return frames;
  };
  EXPECT_EQ(framesToReady(), framesToReady());
}

// A scene reads one file a frame (the scene, then each template as planning meets
// it), however its plan is made: read from the folder, from kept files, or kept
// whole from the last load; a broken file fails the load on the frame it is read.
TEST_F(StreamingTest, ScenesReadOneFileAFrameWhetherPlannedKeptOrBroken) {
  content.Write("Templates/Bulb", R"({"kind": "template", "root": {"name": "Bulb"}})");
  content.Write("Templates/Lamp",
                R"({"kind": "template", "root": {"name": "Lamp", "children": [{"template": "Templates/Bulb"}]}})");
  // The text ends right after "root":, so the file exists but does not parse.
  content.Write("Templates/Cracked", R"({"kind": "template", "root": )");
  content.Write("Scenes/Street", R"({"kind": "scene", "objects": [{"template": "Templates/Lamp"}]})");
  content.Write("Scenes/Broken",
                R"({"kind": "scene", "objects": [{"template": "Templates/Lamp"}, {"template": "Templates/Cracked"}]})");
  // The progress after each frame until the load is done.
  auto progress = [&](std::string_view key) {
    auto handle = streaming().LoadScene(key, SceneMode::Single, false);
    std::vector<float> seen;
    while (!handle.isDone() && seen.size() < 50) {
      Frames(1);
      seen.push_back(handle.percentComplete());
    }
    // Both the whole curve and the error are returned, so that two loads can be compared frame by
    // frame.
    return std::pair(seen, handle.error());
  };

  const auto [read, readError] = progress("Scenes/Street");
  ASSERT_EQ(readError, "");
  ASSERT_EQ(read.size(), 4u);  // three files, then one frame of building
  // The total grows as templates are discovered. After the first frame the scene is read and Lamp
  // is known, 1 of 2; Lamp then names Bulb, which makes it 2 of 3.
  EXPECT_EQ(read[0], 0.9f * 1 / 2);
  EXPECT_EQ(read[1], 0.9f * 2 / 3);
  EXPECT_EQ(read.back(), 0.9f);
  const auto [broken, brokenError] = progress("Scenes/Broken");
  EXPECT_EQ(broken.size(), 4u) << "fails once the fourth file is read";
  EXPECT_NE(brokenError.find("Templates/Cracked.json"), std::string::npos) << brokenError;

  // The results above were taken with files read from the folder. From here on the same loads have
  // to match them exactly, so keeping files may save reading but must not move any work to another
  // frame.
  streaming().KeepParsedFiles(true);
  EXPECT_EQ(progress("Scenes/Street").first, read) << "planned from kept files";
  EXPECT_EQ(progress("Scenes/Street").first, read) << "a kept plan";
  EXPECT_EQ(progress("Scenes/Broken"), std::pair(broken, brokenError));
  EXPECT_EQ(progress("Scenes/Broken"), std::pair(broken, brokenError)) << "a failed plan is not kept";
}

}  // namespace

namespace {

// Streams `key` additively to its end and gives the names of its objects.
std::vector<std::string> StreamedNames(std::string_view key) {
  auto handle = engine::AssetStreaming::Current().LoadScene(key, SceneMode::Additive);
  // Steps the engine directly, at most 20 times, since this function stands outside the fixture.
  for (int i = 0; i < 20 && !handle.isDone(); ++i) engine::Engine::Current().Step(1.0f / 60.0f);
  std::vector<std::string> names;
  // A load that failed or did not finish gives an empty list, which matches none of the expected
  // names and so fails the caller's check.
  if (handle.failed() || !handle.isDone()) return names;
  for (const auto& object : handle.ResultOrThrow().scene()->objects()) names.push_back(object->name());
  return names;
}

}  // namespace

TEST_F(StreamingTest, KeptParsedFilesAreNotReadAgainUntilTheFolderChanges) {
  content.WriteScene("Scenes/Level", {"Before"});
  streaming().KeepParsedFiles(true);
  EXPECT_EQ(StreamedNames("Scenes/Level"), std::vector<std::string>{"Before"});
  // Changes the file on disk while its parsed form is kept; the next load must not notice.
  content.WriteScene("Scenes/Level", {"After"});
  EXPECT_EQ(StreamedNames("Scenes/Level"), std::vector<std::string>{"Before"}) << "the parsed file was kept";

  streaming().SetContentFolder(content.root());  // a folder set again is read again
  EXPECT_EQ(StreamedNames("Scenes/Level"), std::vector<std::string>{"After"});
  content.WriteScene("Scenes/Level", {"Latest"});
  // "After" was loaded while keeping was still on, so "Latest" shows up only if switching it off
  // makes the next load go back to the file.
  streaming().KeepParsedFiles(false);
  EXPECT_EQ(StreamedNames("Scenes/Level"), std::vector<std::string>{"Latest"}) << "by default every load reads";
}
