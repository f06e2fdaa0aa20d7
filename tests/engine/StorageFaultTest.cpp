// The data folder going bad under a running game: the settings store reports every
// failed save with the file and the cause and never throws; the analytics file stays
// whole lines; a second process on the folder is refused and never has its
// temporaries removed; outputs the user names report failed writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/device/Analytics.h"
#include "engine/device/KeyValueStore.h"
#include "engine/device/Storage.h"
#include "tests/engine/DataFolderFaults.h"
#include "tests/engine/FullStorage.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing_support::DataFolderFault;
using testing_support::FullStorage;
using testing_support::TempFolder;

// A file that cannot be opened reads as an empty string here, so a missing file and an empty one
// look the same.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The newline is dropped and a last piece without one still counts as a line, so a check for the
// final newline must look at the text itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ErrorsAndWarnings(const engine::LogCapture& log) {
  std::vector<std::string> lines;
  for (const auto& entry : log.Entries()) {
    if (entry.level != engine::LogLevel::Info) lines.push_back(entry.text);
  }
  return lines;
}

// --- The settings store on a data folder that goes bad --------------------------

class StoreFolderFault : public testing::TestWithParam<DataFolderFault> {
 protected:
  // Members are built in the order written: `data` needs `parent`, and `file` and `engine` need
  // `data`. They go in reverse, so the engine ends before the temporary folder does.
  TempFolder parent;
  fs::path data = parent.path() / "data";
  fs::path file = data / "preferences.json";
  engine::Engine engine{{.dataFolder = data, .seed = 1, .logToStderr = false}};
  engine::LogCapture log;
};

TEST_P(StoreFolderFault, SavesAndLoadsReportTheFileAndTheCauseAndNeverThrow) {
  if (GetParam().needsPermissions && ::geteuid() == 0) GTEST_SKIP() << "permissions stop nothing as root";
  fs::create_directories(data);
  engine::KeyValueStore store(data);
  store.SetInt("Gold", 500);
  ASSERT_EQ(engine::FirstFailedSave(), nullptr);

  {
    // Held by name so that it lasts to the closing brace; an unnamed result would be destroyed at
    // the semicolon, before the saves run.
    const auto fault = GetParam().make(data);
    EXPECT_NO_THROW(store.SetInt("Gold", 900));
    EXPECT_NO_THROW(store.DeleteKey("Gold"));
    EXPECT_NO_THROW(engine::KeyValueStore{data});
  }

  // The key went from 500 to 900 and was then deleted, so 0 is the default for a missing key: a
  // failed save does not roll back the change in memory.
  EXPECT_EQ(store.GetInt("Gold"), 0) << "the live store keeps its changes";
  const auto errors = ErrorsAndWarnings(log);
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors[0], HasSubstr(file.string()));
  EXPECT_THAT(errors[0], HasSubstr(GetParam().cause));
  ASSERT_NE(engine::FirstFailedSave(), nullptr);
  EXPECT_EQ(engine::FirstFailedSave()->file, file);
  EXPECT_THAT(engine::FirstFailedSave()->cause, HasSubstr(GetParam().cause));
}

// The fault's name becomes part of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, StoreFolderFault, testing::ValuesIn(testing_support::kDataFolderFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings store whose bytes must be kept aside before they are replaced, where
// keeping them fails but a new, small file would fit: the original stays in place.
TEST(StoreCopyAside, AFailedCopyKeepsTheOriginalInPlace) {
  // The file is a link to another file system, so the copy cannot be a second link,
  // and the file size limit lets the small new store through but not the big copy.
  const TempFolder data;
  const fs::path elsewhere = fs::path("/dev/shm") / ("ledger-store-" + std::to_string(::getpid()));
  struct stat here {
  }, there{};
  if (::stat("/dev/shm", &there) != 0 || ::stat(data.path().c_str(), &here) != 0 || here.st_dev == there.st_dev) {
    GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  }
  fs::create_directories(elsewhere);
  const fs::path original = elsewhere / "preferences.json";
  const std::string bytes = R"({"Gold": 4200, "Level": "7")" + std::string(8192, ' ') + "}";
  std::ofstream(original, std::ios::binary) << bytes;
  fs::create_symlink(original, data.path() / "preferences.json");
  engine::Engine engine{{.dataFolder = data.path(), .seed = 1, .logToStderr = false}};
  engine::LogCapture log;

  engine::KeyValueStore store(data.path());  // "Level" is no integer: keep the bytes
  {
    const FullStorage limit(4096);
    store.SetInt("Gold", 4300);
  }

  EXPECT_EQ(Read(original), bytes);
  ASSERT_NE(engine::FirstFailedSave(), nullptr);
  EXPECT_THAT(engine::FirstFailedSave()->cause, HasSubstr("could not be kept aside"));
  // Once a copy can be made, the save goes on.
  store.SetInt("Gold", 4400);
  EXPECT_THAT(Read(original), HasSubstr("4400"));
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(data.path())) {
    kept |= entry.path().filename().string().starts_with("preferences.json.corrupt-") && Read(entry.path()) == bytes;
  }
  EXPECT_TRUE(kept);
  fs::remove_all(elsewhere);
}

// --- Analytics lines ----------------------------------------------------------

struct AnalyticsCase {
  const char* name;
  // Null plants no file at all.
  const char* before;  // the file's content before the event
  long limitAbove;     // the file may grow this much during the event; -1: no limit
  bool written;        // the event reaches the file
};
// GoogleTest finds this through the type's namespace; without it a case is printed as raw bytes in
// messages.
void PrintTo(const AnalyticsCase& c, std::ostream* out) { *out << c.name; }

const AnalyticsCase kAnalyticsCases[] = {
    {"CutOffLastLine", R"({"time":1,"event":"Level_fin)", -1, true},
    {"WholeLines", "{\"time\":1,\"event\":\"Level_start\",\"params\":{}}\n", -1, true},
    {"NoFile", nullptr, -1, true},
    {"FullDisk", "{\"time\":1,\"event\":\"Level_start\",\"params\":{}}\n", 0, false},
    {"ShortWrite", "{\"time\":1,\"event\":\"Level_start\",\"params\":{}}\n", 12, false},
    {"ShortWriteAfterACutOffLine", R"({"time":1,"event":"Level_fin)", 12, false},
};

// Serves both the TEST_P and the plain TEST_F further down, which has no parameter and so must not
// call GetParam.
class AnalyticsLines : public testing_support::EngineFixture, public testing::WithParamInterface<AnalyticsCase> {
 protected:
  fs::path file = folder.path() / "analytics.jsonl";
  engine::LogCapture log;
};

TEST_P(AnalyticsLines, EachEventIsOneWholeLineOrNothing) {
  const AnalyticsCase& c = GetParam();
  if (c.before) std::ofstream(file, std::ios::binary) << c.before;
  const std::string before = c.before ? c.before : "";
  engine::AnalyticsParameters params;
  params.Set("Level", "4");
  {
    std::unique_ptr<FullStorage> limit;
    if (c.limitAbove >= 0)
      limit = std::make_unique<FullStorage>(before.size() + static_cast<std::size_t>(c.limitAbove));
    engine::Analytics::LogEvent("Level_finished", params);
  }

  const std::string after = Read(file);
  if (!c.written) {
    EXPECT_EQ(after, before) << "a failed or short write is undone";
    ASSERT_EQ(ErrorsAndWarnings(log).size(), 1u);
    EXPECT_THAT(ErrorsAndWarnings(log)[0], HasSubstr(file.string()));
    EXPECT_THAT(ErrorsAndWarnings(log)[0], testing::AnyOf(HasSubstr("File too large"), HasSubstr("bytes written")));
  } else {
    EXPECT_TRUE(ErrorsAndWarnings(log).empty());
  }
  // The next event, with room again, is a line of its own after every earlier one.
  engine::Analytics::LogEvent("Level_length", params);
  const auto lines = Lines(Read(file));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(Read(file).back(), '\n');
  const std::vector<std::string> wanted =
      c.written ? std::vector<std::string>{"Level_finished", "Level_length"} : std::vector<std::string>{"Level_length"};
  ASSERT_GE(lines.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const auto json = nlohmann::json::parse(lines[lines.size() - wanted.size() + i], nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << lines[lines.size() - wanted.size() + i];
    EXPECT_EQ(json["event"], wanted[i]);
  }
  if (c.before && before.back() != '\n') {
    EXPECT_EQ(lines[0], before) << "the cut-off line is left as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AnalyticsLines, testing::ValuesIn(kAnalyticsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsLines, ACappedFileDropsTheOldestEventsAndKeepsWholeLines) {
  engine::Analytics::SetClient(std::make_unique<engine::JsonLinesAnalytics>(folder.path(), 1000));
  for (int i = 1; i <= 100; ++i) {
    engine::AnalyticsParameters params;
    params.Set("Level", std::to_string(i));
    engine::Analytics::LogEvent("Level_start", params);
  }

  const std::string text = Read(file);
  EXPECT_LE(text.size(), 1000u);
  const auto lines = Lines(text);
  ASSERT_GE(lines.size(), 5u);
  for (const std::string& line : lines)
    ASSERT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
  // The level events left are the newest, in a row; the dropped ones are counted apart.
  std::vector<int> levels;
  for (const std::string& line : lines) {
    const auto json = nlohmann::json::parse(line);
    if (json["event"] == "Level_start") levels.push_back(std::stoi(json["params"]["Level"].get<std::string>()));
    else EXPECT_EQ(json["event"], "Events_dropped") << line;
  }
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.back(), 100);
  EXPECT_EQ(levels.front() + static_cast<int>(levels.size()) - 1, 100) << "only the oldest are dropped";
  EXPECT_TRUE(ErrorsAndWarnings(log).empty());
}

// --- One process per data folder ------------------------------------------------

TEST(DataFolderLock, ASecondHolderIsRefusedUntilTheFirstGoes) {
  const TempFolder data;
  std::string error;
  auto first = std::make_unique<engine::DataFolderLock>();
  ASSERT_EQ(first->Acquire(data.path(), error), engine::DataFolderLock::Outcome::Held) << error;

  // Another process, as a second game would be.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // A failed assertion in the child would be recorded only in the child's memory, so the verdict
  // travels as the exit status: 0 for refused, 1 for not. _exit ends it without running
  // destructors or returning into the test runner.
  if (child == 0) {
    engine::DataFolderLock second;
    std::string childError;
    const bool refused = second.Acquire(data.path(), childError) == engine::DataFolderLock::Outcome::InUse &&
                         childError.find(data.path().string()) != std::string::npos;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process was not refused";

  first.reset();
  engine::DataFolderLock again;
  EXPECT_EQ(again.Acquire(data.path(), error), engine::DataFolderLock::Outcome::Held) << error;
}

TEST(AtomicWrite, TemporariesOfALiveProcessAreNeverRemoved) {
  const TempFolder data;
  const fs::path file = data.path() / "Player.json";
  // A process that is alive and one that has ended.
  const pid_t alive = ::fork();
  ASSERT_GE(alive, 0);
  if (alive == 0) {
    ::pause();
    ::_exit(0);
  }
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  // Ends at once. The wait on the next line is needed, because an ended child that nobody has
  // waited for still holds its process id and would pass for a live one.
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // The two names differ only in the process id, so that id must decide which temporary goes.
  const fs::path live = file.string() + ".tmp-" + std::to_string(alive) + "-abcdefghij";
  const fs::path dead = file.string() + ".tmp-" + std::to_string(gone) + "-abcdefghij";
  std::ofstream(live) << "being written";
  std::ofstream(dead) << "left by a kill";

  // The write must run while the first child still lives. The kill and the wait come before the
  // assertions, so a failed one leaves no process behind.
  const auto result = engine::WriteFileAtomically(file, "saved");
  ::kill(alive, SIGKILL);
  ::waitpid(alive, nullptr, 0);

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(dead));
}

// --- Outputs the user names -------------------------------------------------

TEST(OutputFile, AFullDeviceIsAnErrorWithTheCause) {
  const auto result = engine::WriteOutputFile("/dev/full", "a recording\n");
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr("/dev/full"));
  EXPECT_THAT(result.error, HasSubstr("No space left on device"));
  struct stat info {};
  ASSERT_EQ(::stat("/dev/full", &info), 0);
  // Writing a temporary and renaming it over the name would put a plain file where the device was;
  // a character device here shows that did not happen.
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device is written, never replaced";
}

TEST(OutputFile, AFileIsReplacedWhole) {
  const TempFolder data;
  const fs::path file = data.path() / "run.steer";
  ASSERT_TRUE(engine::WriteOutputFile(file, "first\n").ok);
  ASSERT_TRUE(engine::WriteOutputFile(file, "second\n").ok);
  EXPECT_EQ(Read(file), "second\n");
}

}  // namespace
