// The game's window without a sound output: one line says that it plays silent, and
// the audio libraries' own complaints stay out of the terminal unless asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace {

std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

int CountContaining(const std::vector<std::string>& lines, const std::string& part) {
  int count = 0;
  for (const std::string& line : lines) count += line.find(part) != std::string::npos ? 1 : 0;
  return count;
}

struct AudioCase {
  const char* name;
  const char* logLevel;  // ALSOFT_LOGLEVEL, or null for unset
  bool librariesSpeak;
};

void PrintTo(const AudioCase& c, std::ostream* out) { *out << c.name; }

class WindowAudioTest : public testing::TestWithParam<AudioCase> {};

// OpenAL Soft is sent to an ALSA device that does not exist, so the open fails the
// same way on a machine with a sound card as on one without.
TEST_P(WindowAudioTest, WithoutAnOutputTheWindowSaysOnceThatItPlaysSilent) {
  const char* display = std::getenv("DISPLAY");
  const bool hasDisplay = display && *display;
  if (!hasDisplay && std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no display and no xvfb-run";
  const testing_support::TempFolder folder;
  const auto data = folder.path() / "data";
  std::filesystem::create_directories(data);
  const auto config = folder.path() / "alsoft.conf";
  std::ofstream(config) << "[general]\ndrivers = alsa\n[alsa]\ndevice = ledgerdash-no-such-device\n";

  const auto log = folder.path() / "window.log";
  const auto code = folder.path() / "code";
  const std::string level =
      GetParam().logLevel ? std::string("ALSOFT_LOGLEVEL=") + GetParam().logLevel : "-u ALSOFT_LOGLEVEL";
  const std::string window = "env " + level + " ALSOFT_CONF=" + config.string() + " " + LEDGERDASH_EXE +
                             " window --size 180x320 --data " + data.string() + " 2>" + log.string() +
                             " & pid=$!; i=0; while [ $i -lt 600 ] && ! grep -q silent " + log.string() +
                             "; do sleep 0.1; i=$((i+1)); done; kill -TERM $pid; wait $pid; echo $? >" + code.string();
  const std::string command = (hasDisplay ? "sh -c '" : "xvfb-run -a sh -c '") + window + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const auto lines = Lines(log);
  EXPECT_EQ(CountContaining(lines, "ledgerdash window: no audio output device; the game plays silent"), 1)
      << Joined(lines);
  EXPECT_EQ(CountContaining(lines, "silent"), 1) << Joined(lines);
  const int libraryLines = CountContaining(lines, "ALSA lib") + CountContaining(lines, "AL lib");
  if (GetParam().librariesSpeak) {
    EXPECT_GE(libraryLines, 2) << Joined(lines);
  } else {
    EXPECT_EQ(libraryLines, 0) << Joined(lines);
  }
  std::ifstream codeIn(code);
  int exitCode = -1;
  codeIn >> exitCode;
  EXPECT_EQ(exitCode, 0) << Joined(lines);
}

// A user who sets ALSOFT_LOGLEVEL wants the libraries' messages: ALSA's and OpenAL
// Soft's both come through.
INSTANTIATE_TEST_SUITE_P(LogLevels, WindowAudioTest,
                         testing::Values(AudioCase{"Unset", nullptr, false}, AudioCase{"AskedFor", "1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
