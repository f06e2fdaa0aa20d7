// The flush hook: every file the storage layer writes is handed to it right after the
// write, with its new content already on disk; failed writes are not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/device/Analytics.h"
#include "engine/device/KeyValueStore.h"
#include "engine/device/Persistence.h"
#include "engine/device/Storage.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// The hook is set through a free function and so outlives a single call; each test installs its
// own and takes it away again, and the engine of the base fixture exists for all of that time.
class PersistenceTest : public testing_support::EngineFixture {
 protected:
  PersistenceTest() {
    // The lambda keeps a pointer to this fixture. It reads the file while the hook runs, not
    // later, so contents shows what was on disk at the hand-over; a file that cannot be read
    // leaves a marker that matches no expected text.
    engine::SetPersistHook([this](const fs::path& written) {
      handed.push_back(written);
      contents.push_back(engine::ReadTextFile(written).value_or("<unreadable>"));
    });
  }
  // Runs before the two vectors and the base fixture are destroyed, so a write during their
  // teardown cannot call into a dead object.
  ~PersistenceTest() override { engine::SetPersistHook(nullptr); }

  std::vector<fs::path> handed;
  std::vector<std::string> contents;  // what the file held when it was handed on
};

struct Writer {
  const char* name;
  const char* file;
  std::function<void(const fs::path& folder)> write;
  const char* expected;  // a part of the file's content once written
};

TEST_F(PersistenceTest, EachWriterHandsOnItsFileOnceItIsWritten) {
  const Writer writers[] = {
      {"a whole file", "Player.json",
       [](const fs::path& folder) {
         ASSERT_TRUE(engine::WriteFileAtomically(folder / "Player.json", "{\"level\": 4}").ok);
       },
       "\"level\": 4"},
      {"the settings store", "preferences.json",
       [](const fs::path& folder) { engine::KeyValueStore(folder).SetInt("Gold", 120); }, "\"Gold\": 120"},
      {"the analytics file", "analytics.jsonl",
       [](const fs::path& folder) {
         engine::AnalyticsParameters parameters;
         parameters.Set("level", "3");
         engine::JsonLinesAnalytics(folder).LogEvent("Level_start", parameters);
       },
       "\"Level_start\""},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    handed.clear();
    contents.clear();
    writer.write(folder.path());
    // Exactly one hand-over: a writer saving twice fails too. The ASSERT also guards the indexing
    // below.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], folder.path() / writer.file);
    EXPECT_NE(contents[0].find(writer.expected), std::string::npos) << contents[0];
  }
}

TEST_F(PersistenceTest, AFailedWriteIsNotHandedOn) {
  // This folder is never created, so all three writers fail. Only the first returns a result
  // checked here; for the others the empty list is the evidence.
  const fs::path missing = folder.path() / "no-such-folder";
  EXPECT_FALSE(engine::WriteFileAtomically(missing / "Player.json", "{}").ok);
  engine::JsonLinesAnalytics(missing).LogEvent("Level_start", {});
  engine::KeyValueStore(missing).SetInt("Gold", 1);
  EXPECT_TRUE(handed.empty());
}

TEST_F(PersistenceTest, WithoutAHookWritesGoOnAsBefore) {
  engine::SetPersistHook(nullptr);
  EXPECT_TRUE(engine::WriteFileAtomically(folder.path() / "Player.json", "{}").ok);
  engine::KeyValueStore(folder.path()).SetInt("Gold", 7);
  // The store that wrote 7 was a temporary and is gone, so a second one on the same folder has to
  // find the value.
  EXPECT_EQ(engine::KeyValueStore(folder.path()).GetInt("Gold"), 7);
  EXPECT_TRUE(handed.empty());
}

}  // namespace
