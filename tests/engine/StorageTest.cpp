/*
 * Checks the everyday behaviour of the data folder: how its place is chosen, how a file in it is
 * replaced or set aside, and how settings outlive the store that wrote them. The file tests work
 * in a temporary folder and judge by what is left on disk, including the number of entries. The
 * settings tests open a new store on the same folder, which can know only what an earlier one
 * saved. The full disk is a scoped object, so its limit ends before the results are checked.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/device/KeyValueStore.h"
#include "engine/base/Log.h"
#include "engine/device/Storage.h"
#include "tests/engine/FullStorage.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

TEST(DataFolder, FlagBeatsEnvironmentBeatsPerUserDefault) {
  ::setenv("LEDGER_TEST_DATA_DIR", "/from/env", 1);
  ::setenv("XDG_DATA_HOME", "/xdg", 1);
  struct Case {
    std::vector<const char*> argv;
    bool withEnvironment;
    const char* expected;
  };
  const Case cases[] = {
      {{"game", "--data-dir", "/from/flag"}, true, "/from/flag"},
      {{"game", "--data-dir=/from/equals"}, true, "/from/equals"},
      {{"game"}, true, "/from/env"},
      {{"game"}, false, "/xdg/LedgerDash"},
      {{"game", "--data-dir"}, false, "/xdg/LedgerDash"},  // a flag without a value is ignored
  };
  for (const Case& c : cases) {
    // The list has no null at its end, unlike the argv of a real program, so the count must bound
    // the search. The variable stays set for all cases; a null name is what keeps it out of the
    // choice.
    const fs::path folder = engine::ResolveDataFolder(static_cast<int>(c.argv.size()), c.argv.data(), "LedgerDash",
                                                      c.withEnvironment ? "LEDGER_TEST_DATA_DIR" : nullptr);
    EXPECT_EQ(folder, fs::path(c.expected)) << c.argv.size() << " arguments";
  }
  ::unsetenv("LEDGER_TEST_DATA_DIR");
}

TEST(AtomicWrite, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
  TempFolder folder;
  const fs::path file = folder.path() / "save.json";
  ASSERT_TRUE(engine::WriteFileAtomically(file, "a long first version").ok);
  // The second text is shorter on purpose: written over the first without cutting it, the file
  // would read "shortg first version".
  ASSERT_TRUE(engine::WriteFileAtomically(file, "short").ok);
  EXPECT_EQ(engine::ReadTextFile(file), "short");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, AFailedWriteKeepsTheOldFile) {
  TempFolder folder;
  const fs::path file = folder.path() / "save.json";
  ASSERT_TRUE(engine::WriteFileAtomically(file, "old").ok);
  // Declared outside the block so that it outlives the limit and is checked once there is room
  // again.
  engine::WriteResult result;
  {
    const testing_support::FullStorage full;  // the temporary cannot be written
    result = engine::WriteFileAtomically(file, "new");
  }
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("save.json.tmp"), std::string::npos);
  EXPECT_EQ(engine::ReadTextFile(file), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(MoveAside, KeepsTheUnreadableFileUnderANewName) {
  TempFolder folder;
  const fs::path file = folder.path() / "Player.json";
  std::ofstream(file) << "{broken";
  const fs::path moved = engine::MoveAside(file);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(engine::ReadTextFile(moved), "{broken");
  // rfind with position 0 looks only at the start, so this is a prefix test.
  EXPECT_EQ(moved.filename().string().rfind("Player.json.corrupt-", 0), 0u);
}

class KeyValueStoreTest : public testing_support::EngineFixture {};

TEST_F(KeyValueStoreTest, ValuesHaveDefaultsAndSurviveARestart) {
  {
    engine::KeyValueStore store(folder.path());
    EXPECT_EQ(store.GetInt("Level", 1), 1);
    EXPECT_FALSE(store.HasKey("Level"));
    store.SetInt("Level", 4);
    store.SetInt("Gold", -20);
  }
  engine::KeyValueStore again(folder.path());
  EXPECT_EQ(again.GetInt("Level", 1), 4);
  EXPECT_EQ(again.GetInt("Gold"), -20);
  again.DeleteKey("Level");
  // The deletion must have reached the disk while `again` is still open, not when it is destroyed.
  EXPECT_EQ(engine::KeyValueStore(folder.path()).GetInt("Level", 1), 1);
}

TEST_F(KeyValueStoreTest, AnUnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
  std::ofstream(folder.path() / engine::KeyValueStore::kFileName) << "not json";
  engine::LogCapture log;
  engine::KeyValueStore store(folder.path());
  EXPECT_EQ(store.GetInt("Gold", 7), 7);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
  store.SetInt("Gold", 8);
  EXPECT_EQ(engine::KeyValueStore(folder.path()).GetInt("Gold"), 8);
}

}  // namespace
