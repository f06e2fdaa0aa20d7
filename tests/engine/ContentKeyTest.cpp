// Keys are looked up only inside the content folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/AssetStreaming.h"
#include "engine/reflect/ContentError.h"
#include "engine/content/ContentFolder.h"
#include "tests/support/ContentSupport.h"

namespace {

using testing_support::EngineFixture;
using testing_support::TempContent;

// Checks content keys first as plain text with CheckContentKey, then against real files and links
// through ContentFolder, and once through a streamed scene load. The text check can refuse ".."
// without touching the disk, but a link has a harmless name and shows only when the path is
// resolved, so both stages need tests. The last test covers how the content folder itself is
// chosen.
struct KeyCase {
  const char* key;
  bool allowed;
  const char* reason;  // part of the message when refused
};

// Some keys break more than one rule, and the reason fixes which one is reported: ".." also starts
// with a dot but must be said to leave the folder. A dot inside a segment is fine, as in
// "level_2-b.v2". The newline is expected as \x0a, so the message stays on one line.
const KeyCase kKeyCases[] = {
    {"SceneData", true, ""},
    {"Scenes/Level 1", true, ""},
    {"Scenes/level_2-b.v2", true, ""},
    {"", false, "empty"},
    {"..", false, "leave the content folder"},
    {"../secret", false, "leave the content folder"},
    {"Scenes/../../secret", false, "leave the content folder"},
    {"/etc/passwd", false, "absolute"},
    {"Scenes\\Level1", false, "'\\'"},
    {"C:/Windows", false, "':'"},
    {"Scenes//Level1", false, "empty path segments"},
    {"Scenes/", false, "empty path segments"},
    {".hidden", false, "start with '.'"},
    {"Scenes/./Level1", false, "start with '.'"},
    {"Level1\n", false, "\\x0a"},
    {"Level~1", false, "'~'"},
};

TEST(ContentKey, AllowsPlainRelativeKeysAndRefusesTheRest) {
  for (const KeyCase& c : kKeyCases) {
    // Adds the key to any failure in this pass, since the loop runs all cases in one test.
    SCOPED_TRACE(c.key);
    // An empty optional means the key is allowed; otherwise it holds the reason for the refusal.
    const auto problem = engine::CheckContentKey(c.key);
    EXPECT_EQ(!problem.has_value(), c.allowed) << problem.value_or("");
    if (problem) {
      // Looks for a part of the message, so the wording around it may change without touching the
      // table.
      EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
    }
  }
}

// The letters are allowed ones, so only the length can be the cause of the refusal.
TEST(ContentKey, RefusesOverlongKeys) { EXPECT_TRUE(engine::CheckContentKey(std::string(201, 'a')).has_value()); }

class ContentFolderTest : public EngineFixture {
 protected:
  TempContent content;
};

TEST_F(ContentFolderTest, ReadsTheFileOfAKey) {
  content.Write("Scenes/Level1", R"({"kind": "scene"})");
  engine::ContentFolder folder(content.root());
  EXPECT_EQ(folder.Read("Scenes/Level1"), R"({"kind": "scene"})");
  // A missing file throws; it must not come back as empty text, which a caller could take for
  // content.
  EXPECT_THROW((void)folder.Read("Scenes/Missing"), engine::ContentError);
}

TEST_F(ContentFolderTest, AKeyThatTriesToLeaveTheFolderOpensNothingOutside) {
  // A real file just outside the content folder, where "../Secret" would lead.
  std::ofstream(content.outside() / "Secret.json") << R"({"kind": "asset", "type": "SceneDataContainer"})";
  // Nothing is written through the content object here, so the root has to be made by hand.
  std::filesystem::create_directories(content.root());
  engine::ContentFolder folder(content.root());
  try {
    (void)folder.Read("../Secret");
    FAIL() << "the key was accepted";
  } catch (const engine::ContentError& e) {
    EXPECT_STREQ(e.what(), "Content key \"../Secret\" is not allowed: \"..\" would leave the content folder");
  }
  // The streaming layer refuses it the same way, and no asset appears.
  auto handle = engine::AssetStreaming::Current().LoadScene("../Secret");
  // The refusal reaches the caller through the handle, not as an exception, so frames are run
  // before it is checked.
  Frames(3);
  ASSERT_TRUE(handle.failed());
  EXPECT_NE(handle.error().find("not allowed"), std::string::npos) << handle.error();
}

TEST_F(ContentFolderTest, ALinkOutOfTheFolderIsRefused) {
  std::ofstream(content.outside() / "Secret.json") << R"({"kind": "scene"})";
  std::filesystem::create_directories(content.root());
  std::filesystem::create_symlink(content.outside() / "Secret.json", content.root() / "Linked.json");
  // Links to the whole outside directory, so "Up/Secret" crosses a link in the middle of its path
  // while "Linked" is a link itself.
  std::filesystem::create_directory_symlink(content.outside(), content.root() / "Up");
  engine::ContentFolder folder(content.root());
  // Both keys are plain names that pass the text rules, so the refusal must come from where the
  // path leads on disk.
  for (const char* key : {"Linked", "Up/Secret"}) {
    SCOPED_TRACE(key);
    try {
      (void)folder.Read(key);
      FAIL() << "the key was accepted";
    } catch (const engine::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("leaves the content folder"), std::string::npos) << e.what();
    }
  }
}

TEST(ContentFolderResolution, FlagThenEnvironmentThenFallback) {
  const char* withFlag[] = {"sim", "--content-dir", "/from/flag"};
  const char* withEquals[] = {"sim", "--content-dir=/from/equals"};
  const char* without[] = {"sim"};
  ::setenv("LEDGER_TEST_CONTENT_DIR", "/from/env", 1);
  // The variable is set during the first three calls, so the two flag results also show that a
  // flag wins over the environment. The flag is accepted both as two arguments and joined with
  // "=".
  EXPECT_EQ(engine::ResolveContentFolder(3, withFlag, "LEDGER_TEST_CONTENT_DIR", "/fallback"), "/from/flag");
  EXPECT_EQ(engine::ResolveContentFolder(2, withEquals, "LEDGER_TEST_CONTENT_DIR", "/fallback"), "/from/equals");
  EXPECT_EQ(engine::ResolveContentFolder(1, without, "LEDGER_TEST_CONTENT_DIR", "/fallback"), "/from/env");
  ::unsetenv("LEDGER_TEST_CONTENT_DIR");
  // The fallback shows only once the variable is gone. The environment belongs to the whole
  // process, so removing it also keeps it from later tests.
  EXPECT_EQ(engine::ResolveContentFolder(1, without, "LEDGER_TEST_CONTENT_DIR", "/fallback"), "/fallback");
}

}  // namespace
