// `ledgerdash generate` on the command line: bad options get one line and exit 2;
// --count writes numbered files with the difficulty spread between the two given.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/Commands.h"
#include "tests/support/EngineFixture.h"

namespace {

// Calls the generate command inside the test process, captures both output streams and checks its
// exit code, messages and files. Generate turns a list of words into that call and returns a Ran,
// which the tests read together with a temporary folder of their own, so they share no state. The
// error cases compare the first line of the error stream; the good run picks its level lines out
// of standard output.
struct Ran {
  int exitCode = 0;
  std::string out;
  std::string err;
};

Ran Generate(const std::vector<std::string>& words) {
  std::vector<const char*> args;
  // The pointers borrow the strings in `words`, which must stay alive and unchanged until
  // RunGenerate returns.
  for (const std::string& word : words) args.push_back(word.c_str());
  // GoogleTest allows one capture per stream at a time, so both must be ended below before
  // Generate can be called again.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Ran ran;
  ran.exitCode = ledgerdash::RunGenerate(args);
  ran.out = testing::internal::GetCapturedStdout();
  ran.err = testing::internal::GetCapturedStderr();
  return ran;
}

// Without a newline, find gives npos and the whole text comes back; an empty text gives an empty
// line.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(GenerateCommandTest, BadOptionsGetOneLineAndExitTwo) {
  const testing_support::TempFolder folder;
  const std::string out = (folder.path() / "level.json").string();
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const std::vector<Case> cases{
      {{}, "give --out FILE.json (or --count K --out-dir DIR)"},
      {{"--difficulty", "2", "--out", out}, "--difficulty \"2\": give a number from 0 to 1"},
      {{"--difficulty", "0.5x", "--out", out}, "--difficulty \"0.5x\": give a number from 0 to 1"},
      {{"--count", "3", "--out", out}, "--count needs --out-dir"},
      {{"--out", out, "--out-dir", folder.path().string()}, "--out and --out-dir cannot be given together"},
      {{"--out", out, "--number", "4"}, "--difficulty-to and --number go with --count"},
  };
  for (const Case& c : cases) {
    const Ran ran = Generate(c.words);
    EXPECT_EQ(ran.exitCode, ledgerdash::kExitUsage) << c.error;
    EXPECT_EQ(FirstLine(ran.err), "ledgerdash generate: " + c.error);
    EXPECT_FALSE(std::filesystem::exists(out)) << c.error;
  }
}

TEST(GenerateCommandTest, CountWritesNumberedFilesWithTheDifficultySpread) {
  const testing_support::TempFolder folder;
  // Two files take just the ends of the spread, 0.20 and 0.40, while file number and seed both go
  // up by one: 7 and 8, 3 and 4.
  const Ran ran = Generate({"--seed", "3", "--count", "2", "--number", "7", "--difficulty", "0.2", "--difficulty-to",
                            "0.4", "--out-dir", folder.path().string()});
  ASSERT_EQ(ran.exitCode, ledgerdash::kExitOk) << ran.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "Level7.json"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "Level8.json"));
  std::vector<std::string> levels;
  std::istringstream in(ran.out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("seed ")) levels.push_back(line);
  }
  // Stops here on a wrong count, since the checks below index both entries.
  ASSERT_EQ(levels.size(), 2u) << ran.out;
  EXPECT_TRUE(levels[0].starts_with("seed 3  difficulty 0.20  candidate ")) << levels[0];
  EXPECT_TRUE(levels[1].starts_with("seed 4  difficulty 0.40  candidate ")) << levels[1];
  EXPECT_NE(ran.out.find("  seek-money  success"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("margin"), std::string::npos) << ran.out;
}

}  // namespace
