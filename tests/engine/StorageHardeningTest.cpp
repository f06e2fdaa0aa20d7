// Storage under hostile conditions: leftovers at temporary names, links at the
// file's name, many set-aside copies in one second; and the settings store, which
// holds the gold total, never drops a file or a value it cannot read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/base/Log.h"
#include "engine/device/KeyValueStore.h"
#include "engine/device/Storage.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;
using testing_support::TempFolder;

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the caller goes on. A file already there is emptied first.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const fs::path& path) { return engine::ReadTextFile(path).value_or("<none>"); }

// Sorted because a directory is listed in no particular order, and the callers compare whole
// lists. Only the folder's own entries are listed, not what lies inside subfolders.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Matches by prefix, since what follows ".corrupt-" depends on the clock and on which names were
// free.
std::vector<std::string> SetAsideNames(const fs::path& folder, const std::string& name) {
  std::vector<std::string> found;
  for (const auto& entry : Names(folder)) {
    if (entry.starts_with(name + ".corrupt-")) found.push_back(entry);
  }
  return found;
}

// --- Temporary files ------------------------------------------------------------

struct Leftover {
  const char* name;
  // Puts the leftover at `at`. `elsewhere` is a file in another folder for the links to lead to; a
  // write that followed such a link would change it.
  void (*plant)(const fs::path& at, const fs::path& elsewhere);
  bool cleared;  // removed once a write succeeds
};
// GoogleTest finds this overload through the argument's type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const Leftover& c, std::ostream* out) { *out << c.name; }

// The dangling link leads below a regular file, to notes.txt/none, so its target cannot exist. A
// folder is the one kind that stays: it may hold something, as "inside" shows.
const Leftover kLeftovers[] = {
    {"Folder", [](const fs::path& at, const fs::path&) { fs::create_directories(at / "inside"); }, false},
    {"File", [](const fs::path& at, const fs::path&) { Write(at, "half a save"); }, true},
    {"LinkToAFile", [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere, at); }, true},
    {"DanglingLink", [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "none", at); },
     true},
};

class TemporaryLeftover : public testing::TestWithParam<Leftover> {
 protected:
  // The paths below are built from these two folders, and members are initialised in the order
  // they are declared, so the folders have to come first.
  TempFolder folder;
  TempFolder other;
  fs::path file = folder.path() / "save.json";
  fs::path victim = other.path() / "notes.txt";
};

TEST_P(TemporaryLeftover, NeitherBlocksNorLeaksIntoTheWrite) {
  Write(victim, "keep me");
  // At the name older versions used, and at the names an interrupted write leaves.
  for (const char* suffix : {".tmp", ".tmp-0000000000", ".tmp-killed"}) {
    GetParam().plant(fs::path(file.string() + suffix), victim);
  }

  // The first round creates save.json and the second replaces it. The leftovers are planted only
  // once, before both, so the second round also shows that the first left nothing in the way.
  for (const char* content : {"first", "second"}) {
    const auto result = engine::WriteFileAtomically(file, content);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Read(file), content);
  }

  EXPECT_EQ(Read(victim), "keep me");
  // Had a planted link been renamed into place as the temporary, save.json itself would now be a
  // link.
  EXPECT_FALSE(fs::is_symlink(file));
  if (GetParam().cleared) {
    EXPECT_THAT(Names(folder.path()), ElementsAre("save.json"));
  } else {
    // Three suffixes were planted as folders, and save.json makes the fourth name.
    EXPECT_THAT(Names(folder.path()), SizeIs(4)) << "a folder is never removed";
  }
}

// The case names become part of the test names, so each must be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(Kinds, TemporaryLeftover, testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A link at the file's name ---------------------------------------------------

TEST(AtomicWrite, ThroughALinkReplacesTheFileItLeadsToAndKeepsTheLink) {
  TempFolder folder;
  TempFolder elsewhere;
  const fs::path target = elsewhere.path() / "real.json";
  const fs::path link = folder.path() / "save.json";
  Write(target, "old");
  // A relative target is resolved from the folder that holds the link, so "../<name>/real.json" is
  // found only while both temporary folders share one parent.
  fs::create_symlink(fs::path("..") / elsewhere.path().filename() / "real.json", link);  // a relative link
  fs::create_symlink(link, folder.path() / "second-link.json");                          // and a chain

  ASSERT_TRUE(engine::WriteFileAtomically(folder.path() / "second-link.json", "new").ok);

  EXPECT_TRUE(fs::is_symlink(link));
  // The write went to second-link.json, so the new text is here only if both links were followed:
  // second-link.json to save.json to real.json.
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(Read(link), "new") << "reads and writes meet the same file";
  EXPECT_THAT(Names(elsewhere.path()), ElementsAre("real.json")) << "the temporary went beside the target";
}

TEST(AtomicWrite, ALinkToNothingCreatesTheFileItNames) {
  TempFolder folder;
  const fs::path target = folder.path() / "real.json";
  fs::create_symlink(target, folder.path() / "save.json");

  ASSERT_TRUE(engine::WriteFileAtomically(folder.path() / "save.json", "new").ok);

  EXPECT_EQ(Read(target), "new");
  EXPECT_TRUE(fs::is_symlink(folder.path() / "save.json"));
}

TEST(AtomicWrite, ALoopOfLinksIsAnError) {
  TempFolder folder;
  // A link can be made before its target exists, so a may point to b first. With b pointing back
  // to a, following them never reaches a file, and the write has to give up by itself.
  fs::create_symlink(folder.path() / "b", folder.path() / "a");
  fs::create_symlink(folder.path() / "a", folder.path() / "b");

  const auto result = engine::WriteFileAtomically(folder.path() / "a", "new");

  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr("too many links"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "a"));
}

// --- Set-aside names --------------------------------------------------------------

TEST(MoveAside, ManyFilesInOneSecondAllSurvive) {
  TempFolder folder;
  const fs::path file = folder.path() / "Player.json";
  std::set<std::string> expected;
  // The rounds run far faster than the clock's seconds, so a name made of the second alone would
  // come up again and again. Each round has its own content, which makes a lost copy show.
  for (int i = 0; i < 50; ++i) {
    const std::string content = "broken " + std::to_string(i);
    Write(file, content);
    expected.insert(content);
    ASSERT_FALSE(engine::MoveAside(file).empty());
  }

  std::set<std::string> kept;
  for (const auto& name : SetAsideNames(folder.path(), "Player.json")) kept.insert(Read(folder.path() / name));
  // The contents are compared rather than the number of names: a copy that replaced an earlier one
  // would leave that earlier text out of the set.
  EXPECT_EQ(kept, expected);
  EXPECT_FALSE(fs::exists(file));
}

TEST(MoveAside, NeverReplacesANameThatIsTaken) {
  TempFolder folder;
  const fs::path file = folder.path() / "Player.json";
  // Every name of this second and the next is taken already (a folder at the last).
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The clock may move on between reading it here and the call to MoveAside, so the next second is
  // filled as well.
  for (long long second = now; second <= now + 1; ++second) {
    const std::string base = file.string() + ".corrupt-" + std::to_string(second);
    Write(base, "older");
    for (int n = 1; n < 20; ++n) Write(base + "-" + std::to_string(n), "older");
    fs::create_directory(base + "-20");
  }
  Write(file, "newest");

  const fs::path moved = engine::MoveAside(file);

  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(Read(moved), "newest");
  int older = 0;
  for (const auto& name : SetAsideNames(folder.path(), "Player.json")) older += Read(folder.path() / name) == "older";
  // Each second has 20 files, the bare name and -1 to -19, and there are two seconds. The folders
  // at -20 and the moved file do not read as "older", so a total below 40 means that one was
  // replaced.
  EXPECT_EQ(older, 40);
}

TEST(MoveAside, MovesAFolderInPlaceOfTheFile) {
  TempFolder folder;
  fs::create_directories(folder.path() / "Player.json" / "inside");

  const fs::path moved = engine::MoveAside(folder.path() / "Player.json");

  // The nested folder shows that the whole tree moved, and not just an empty folder of the same
  // name.
  EXPECT_TRUE(fs::is_directory(moved / "inside"));
  EXPECT_FALSE(fs::exists(folder.path() / "Player.json"));
}

TEST(KeepCopyAside, KeepsTheBytesThatTheNextWriteReplaces) {
  TempFolder folder;
  const fs::path file = folder.path() / "Player.json";
  Write(file, "original");

  const fs::path kept = engine::KeepCopyAside(file);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(Read(file), "original") << "the file stays where it is";
  ASSERT_TRUE(engine::WriteFileAtomically(file, "rewritten").ok);

  // A copy that is a second link to the same bytes would change along with the file if the write
  // went into it in place, so this also holds the write to replacing the file.
  EXPECT_EQ(Read(kept), "original");
  EXPECT_EQ(Read(file), "rewritten");
  EXPECT_TRUE(kept.filename().string().starts_with("Player.json.corrupt-"));
}

// --- The settings store ------------------------------------------------------------

class SettingsStoreTest : public testing_support::EngineFixture {
 protected:
  [[nodiscard]] fs::path StorePath() const { return folder.path() / engine::KeyValueStore::kFileName; }
  // Gives the texts of the errors alone, without warnings or information. The capture is not
  // cleared within a test, so each count covers everything logged since the fixture was made.
  [[nodiscard]] std::vector<std::string> Errors() const {
    std::vector<std::string> lines;
    for (const auto& entry : log.Entries()) {
      if (entry.level == engine::LogLevel::Error) lines.push_back(entry.text);
    }
    return lines;
  }
  engine::LogCapture log;
};

struct UnreadableStore {
  const char* name;
  std::string text;  // empty with `folder`: a folder stands at the name
  bool folder = false;
};
void PrintTo(const UnreadableStore& c, std::ostream* out) { *out << c.name; }

// Each entry makes the file as a whole unusable. "TopLevelArray" is valid JSON but no object, and
// 1e400 is beyond the largest double, about 1.8e308, so one bad number costs the readable Gold
// next to it too. "Empty" and "AFolder" have the same text and differ only by the flag.
const UnreadableStore kUnreadableStores[] = {
    {"NotJson", "Gold=500"},
    {"HalfWritten", R"({"Gold": 50)"},
    {"Empty", ""},
    {"TopLevelArray", R"([{"Gold": 500}])"},
    {"NumberBeyondADouble", R"({"Gold": 500, "Level": 1e400})"},
    {"AFolder", "", true},
};

// The parameter comes in through WithParamInterface because the fixture is a test class already;
// TestWithParam would bring in a second testing::Test base.
class UnreadableStoreTest : public SettingsStoreTest, public testing::WithParamInterface<UnreadableStore> {};

TEST_P(UnreadableStoreTest, IsMovedAsideWithAnErrorAndTheStoreStartsEmpty) {
  if (GetParam().folder) {
    fs::create_directories(StorePath() / "inside");
  } else {
    Write(StorePath(), GetParam().text);
  }

  engine::KeyValueStore store(folder.path());
  // The default of 7 occurs in none of the files, so getting it back shows that no part of the old
  // content was taken over.
  EXPECT_EQ(store.GetInt("Gold", 7), 7);
  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(StorePath().string()));
  const auto aside = SetAsideNames(folder.path(), "preferences.json");
  ASSERT_THAT(aside, SizeIs(1));
  if (!GetParam().folder) {
    EXPECT_EQ(Read(folder.path() / aside[0]), GetParam().text) << "the gold is not lost";
  }

  store.SetInt("Gold", 8);
  // A second store on the same folder has to read the file, so this checks what reached the disk
  // and not what the first store remembers.
  EXPECT_EQ(engine::KeyValueStore(folder.path()).GetInt("Gold"), 8);
  EXPECT_THAT(SetAsideNames(folder.path(), "preferences.json"), SizeIs(1));
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableStoreTest, testing::ValuesIn(kUnreadableStores),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadValue {
  const char* name;
  const char* json;  // the value of "Gold"
};
void PrintTo(const BadValue& c, std::ostream* out) { *out << c.name; }

// The first entry is 2^64 - 1, whose bits read as a signed 64-bit number are -1, which would pass
// a check against the int range. The next two lie one step outside that range, which runs from
// -2147483648 to 2147483647.
const BadValue kBadValues[] = {
    {"WrapsWhenReadSigned", "18446744073709551615"},
    {"AboveTheRange", "2147483648"},
    {"BelowTheRange", "-2147483649"},
    {"Fraction", "1.5"},
    {"Text", R"("500")"},
    {"Flag", "true"},
    {"Null", "null"},
};

class BadStoreValueTest : public SettingsStoreTest, public testing::WithParamInterface<BadValue> {};

TEST_P(BadStoreValueTest, ReadsAsTheDefaultWithAnErrorAndTheOthersKeepTheirValues) {
  const std::string text =
      std::string(R"({"Gold": )") + GetParam().json + R"(, "Level": 4, "Last Scene": -2147483648})";
  Write(StorePath(), text);

  engine::KeyValueStore store(folder.path());

  EXPECT_EQ(store.GetInt("Gold", 25), 25);
  // The bad value counts as absent, which agrees with GetInt falling back to its default.
  EXPECT_FALSE(store.HasKey("Gold"));
  EXPECT_EQ(store.GetInt("Level"), 4);
  EXPECT_EQ(store.GetInt("Last Scene"), -2147483648);
  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr(StorePath().string()));
  EXPECT_THAT(Errors()[0], HasSubstr("\"Gold\""));
  EXPECT_EQ(Read(StorePath()), text) << "reading writes nothing";

  // The first write keeps the file's bytes aside; later writes add no copies.
  store.SetInt("Level", 5);
  store.SetInt("Level", 6);
  const auto aside = SetAsideNames(folder.path(), "preferences.json");
  ASSERT_THAT(aside, SizeIs(1));
  EXPECT_EQ(Read(folder.path() / aside[0]), text);
  EXPECT_EQ(engine::KeyValueStore(folder.path()).GetInt("Level"), 6);
}

INSTANTIATE_TEST_SUITE_P(Values, BadStoreValueTest, testing::ValuesIn(kBadValues),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, OnlyTheTextKeysHoldTexts) {
  {
    // This store is gone before the folder is opened again below, so the values checked there come
    // from the file.
    engine::KeyValueStore store(folder.path());
    store.SetInt("Gold", 40);
    store.SetText("AnalyticsPlayerId", "0123456789abcdef0123456789abcdef");
    store.SetText("Gold", "forty");  // an integer key
  }
  ASSERT_THAT(Errors(), SizeIs(1));
  EXPECT_THAT(Errors()[0], HasSubstr("\"Gold\" holds an integer, not a text"));
  const engine::KeyValueStore again(folder.path());
  EXPECT_EQ(again.GetText("AnalyticsPlayerId"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(again.GetInt("Gold"), 40);
  EXPECT_EQ(again.GetInt("AnalyticsPlayerId", 7), 7) << "a text is no integer";
  EXPECT_THAT(Errors(), SizeIs(1)) << "the texts read back without a complaint";
}

TEST_F(SettingsStoreTest, TheEdgesOfTheRangeAreKept) {
  Write(StorePath(), R"({"Max": 2147483647, "Min": -2147483648, "Zero": 0})");

  engine::KeyValueStore store(folder.path());

  EXPECT_EQ(store.GetInt("Max"), 2147483647);
  EXPECT_EQ(store.GetInt("Min"), -2147483648);
  // A stored 0 looks the same as the 0 that GetInt gives for a missing key, so HasKey is what
  // tells them apart.
  EXPECT_TRUE(store.HasKey("Zero"));
  EXPECT_THAT(Errors(), SizeIs(0));
}

}  // namespace
