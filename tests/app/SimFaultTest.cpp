// `ledgerdash sim` when its output cannot reach the disk: a save that fails in the
// middle of a run, a trace or recording that cannot be written, a second game on the
// same data folder. Each is one line on standard error and exit code 2; the level
// lines still print.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/commands/Commands.h"
#include "engine/device/Persistence.h"
#include "tests/engine/DataFolderFaults.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing_support::DataFolderFault;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string kContent = (fs::path(LEDGER_SOURCE_DIR) / "content").string();

struct SimRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Reads a pipe to its end on a thread of its own, so that a full pipe never stalls
// the run.
class PipeReader {
 public:
  PipeReader() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    read_ = fds[0];
    write_ = fds[1];
    thread_ = std::thread([this] {
      char buffer[4096];
      for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) > 0;)
        text_.append(buffer, static_cast<std::size_t>(n));
    });
  }
  [[nodiscard]] int writeEnd() const { return write_; }
  std::string Finish() {
    ::close(write_);
    thread_.join();
    ::close(read_);
    return text_;
  }

 private:
  int read_ = -1;
  int write_ = -1;
  std::thread thread_;
  std::string text_;
};

// Runs `ledgerdash sim` in this process with its standard output and error caught
// (or standard output on `stdoutFile`, when given).
SimRun Sim(std::vector<std::string> words, const char* stdoutFile = nullptr) {
  std::vector<const char*> args;
  for (const std::string& word : words) args.push_back(word.c_str());
  std::cout.flush();
  std::fflush(stdout);
  const int savedOut = ::dup(1);
  const int savedErr = ::dup(2);
  PipeReader out;
  PipeReader err;
  const int stdoutFd = stdoutFile ? ::open(stdoutFile, O_WRONLY) : ::dup(out.writeEnd());
  ::dup2(stdoutFd, 1);
  ::close(stdoutFd);
  ::dup2(err.writeEnd(), 2);
  SimRun run;
  run.code = ledgerdash::RunSim(args);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  std::cout.clear();
  std::clearerr(stdout);
  run.out = out.Finish();
  run.err = err.Finish();
  return run;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(start)) lines.push_back(line);
  }
  return lines;
}

// Calls `act` once, at the first write of the game's own files in the data folder
// (the folder check's probe does not count), while the hook is installed.
class FirstWriteHook {
 public:
  explicit FirstWriteHook(std::function<void()> act) {
    engine::SetPersistHook([this, act = std::move(act)](const fs::path& written) {
      if (done_ || written.filename().string().starts_with(".")) return;
      done_ = true;
      act();
    });
  }
  ~FirstWriteHook() { engine::SetPersistHook(nullptr); }
  FirstWriteHook(const FirstWriteHook&) = delete;
  FirstWriteHook& operator=(const FirstWriteHook&) = delete;

 private:
  bool done_ = false;
};

// --- The data folder going bad a moment after the start -------------------------

class SimFolderFault : public testing::TestWithParam<DataFolderFault> {};

TEST_P(SimFolderFault, TheFirstFailedSaveIsOneLineOnStandardErrorAndExitTwo) {
  if (GetParam().needsPermissions && ::geteuid() == 0) GTEST_SKIP() << "permissions stop nothing as root";
  const testing_support::TempFolder parent;
  const fs::path data = parent.path() / "data";
  std::shared_ptr<void> fault;
  SimRun run;
  {
    const FirstWriteHook hook([&] { fault = GetParam().make(data); });
    run = Sim({"--content", kContent, "--data", data.string(), "--levels", "2", "--steer", "seek-money"});
    fault.reset();
  }

  EXPECT_EQ(run.code, ledgerdash::kExitUsage) << run.err;
  EXPECT_EQ(LinesStartingWith(run.out, "level ").size(), 2u) << "the level lines still print";
  const auto errors = LinesStartingWith(run.err, "ledgerdash sim:");
  ASSERT_EQ(errors.size(), 1u) << run.err;
  EXPECT_THAT(errors[0], HasSubstr("a save failed: cannot save " + data.string() + "/"));
  EXPECT_THAT(errors[0], HasSubstr(GetParam().cause));
}

INSTANTIATE_TEST_SUITE_P(Faults, SimFolderFault, testing::ValuesIn(testing_support::kDataFolderFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Trace and recording that cannot be written ----------------------------------

struct OutputCase {
  const char* name;
  std::vector<std::string> options;
  const char* standardOutput;  // where standard output goes; caught when null
  const char* names;           // what the error line names
};
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class SimOutputFault : public testing::TestWithParam<OutputCase> {};

TEST_P(SimOutputFault, IsOneLineOnStandardErrorAndExitTwo) {
  const testing_support::TempFolder data;
  std::vector<std::string> words = {"--content", kContent, "--data", data.path().string()};
  words.insert(words.end(), GetParam().options.begin(), GetParam().options.end());

  const SimRun run = Sim(words, GetParam().standardOutput);

  EXPECT_EQ(run.code, ledgerdash::kExitUsage) << run.err;
  EXPECT_EQ(LinesStartingWith(run.out + run.err, "level ").size(), 1u) << "the level line still prints";
  const auto errors = LinesStartingWith(run.err, "ledgerdash sim:");
  ASSERT_EQ(errors.size(), 1u) << run.err;
  EXPECT_THAT(errors[0], HasSubstr(GetParam().names));
  EXPECT_THAT(errors[0], HasSubstr("No space left on device"));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SimOutputFault,
    testing::Values(OutputCase{"TraceToAFullDevice", {"--trace", "/dev/full"}, nullptr, "/dev/full"},
                    OutputCase{"TraceOnAFullStandardOutput", {"--trace", "-"}, "/dev/full", "standard output"},
                    OutputCase{
                        "RecordingToAFullDevice", {"--record", "/dev/full"}, nullptr, "the recording /dev/full"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Content and requests that fail ----------------------------------------------

// A copy of the game's content with one file changed by `change`.
fs::path BrokenContent(const fs::path& parent, const std::string& file,
                       const std::function<std::string(std::string)>& change) {
  const fs::path copy = parent / "content";
  fs::copy(kContent, copy, fs::copy_options::recursive);
  const std::string text = change(Read(copy / file));
  if (text.empty()) fs::remove(copy / file);
  else std::ofstream(copy / file, std::ios::binary | std::ios::trunc) << text;
  return copy;
}

std::string NestedTooDeep(std::string splash) {
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  return splash.replace(splash.find("\"kind\""), 0, "\"x\": " + deep + ", ");
}
std::string Gone(std::string) { return {}; }
std::string TutorialsOnly(std::string) {
  return R"({"kind": "asset", "type": "SceneDataContainer", "fields": {"loadingScreen": "Scenes/LoadingScreen",
    "sceneData": [{"runtimeKey": "Scenes/Tutorial1", "sceneType": 1}, {"runtimeKey": "Scenes/Tutorial2", "sceneType": 1}]}})";
}

struct ContentFaultCase {
  const char* name;
  const char* file;                    // changed in a copy of the content
  std::string (*change)(std::string);  // gives the file's new text; empty removes it
  std::vector<std::string> options;
  int code;
  const char* error;  // the one error line, after "ledgerdash sim: "
  std::size_t levelLines;
};
void PrintTo(const ContentFaultCase& c, std::ostream* out) { *out << c.name; }

class SimContentFault : public testing::TestWithParam<ContentFaultCase> {};

TEST_P(SimContentFault, PrintsTheCauseAndKeepsTheTrace) {
  const ContentFaultCase& c = GetParam();
  const testing_support::TempFolder folder;
  const fs::path content = c.file ? BrokenContent(folder.path(), c.file, c.change) : fs::path(kContent);
  const fs::path trace = folder.path() / "trace.jsonl";
  std::vector<std::string> words = {"--content", content.string(), "--data", (folder.path() / "data").string(),
                                    "--trace",   trace.string()};
  words.insert(words.end(), c.options.begin(), c.options.end());

  const SimRun run = Sim(words);

  EXPECT_EQ(run.code, c.code) << run.err;
  EXPECT_EQ(LinesStartingWith(run.out, "level ").size(), c.levelLines);
  EXPECT_EQ(run.err, "ledgerdash sim: " + std::string(c.error) + "\n");
  EXPECT_NE(Read(trace), "") << "the trace is written before the run ends";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimContentFault,
    testing::Values(
        ContentFaultCase{"FirstSceneNestedTooDeep",
                         "Scenes/Splash.json",
                         NestedTooDeep,
                         {},
                         ledgerdash::kExitFault,
                         "the first scene of the build could not be loaded: Cannot load scene \"Scenes/Splash\": "
                         "Scenes/Splash.json: not valid JSON: arrays and objects nest more than 512 levels deep",
                         0},
        ContentFaultCase{"EndingPictureMissing",
                         "Pictures/Endings/Success.png",
                         Gone,
                         {},
                         ledgerdash::kExitUsage,
                         "content failed to load during play: Assets/PossibleEnding.json: field \"minMaxWithIcons\": "
                         "element 0: Pictures/Endings/Success.png: cannot be read",
                         1},
        // Level numbers past the last entry loop over the ordinary levels; a catalogue
        // of tutorials only has nothing after them.
        ContentFaultCase{"LevelPastTheCatalogue",
                         "SceneData.json",
                         TutorialsOnly,
                         {"--level", "3"},
                         ledgerdash::kExitUsage,
                         "--level 3: past the catalogue: every scene of the catalogue has been played",
                         0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Two games on one data folder ---------------------------------------------

TEST(SimTwoGames, TheSecondIsRefusedAndTheFirstSavesEverything) {
  const testing_support::TempFolder data;
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    // The first game: it holds the folder, and waits at its first save until the
    // second has tried.
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    const FirstWriteHook hook([&] {
      char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(go[0], &byte, 1);
    });
    const std::string folder = data.path().string();
    const char* const args[] = {"--content", kContent.c_str(), "--data",    folder.c_str(), "--levels",
                                "3",         "--steer",        "seek-money"};
    ::_exit(ledgerdash::RunSim(args));
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the first game did not start";

  const SimRun second = Sim({"--content", kContent, "--data", data.path().string(), "--levels", "3"});
  (void)!::write(go[1], &byte, 1);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);

  EXPECT_EQ(second.code, ledgerdash::kExitUsage);
  EXPECT_THAT(second.err, HasSubstr("another game is already using the data folder " + data.path().string()));
  EXPECT_TRUE(LinesStartingWith(second.out, "level ").empty()) << "the second game plays nothing";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), ledgerdash::kExitOk) << "a save of the first game failed";
  const auto save = nlohmann::json::parse(Read(data.path() / "Player.json"), nullptr, false);
  ASSERT_FALSE(save.is_discarded());
  EXPECT_EQ(save["gameData"]["level"], 4);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

}  // namespace
