// The game's window on a data folder that another game holds: it says so (on standard
// error, and on screen in place of a level), plays nothing and ends with exit code 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/device/Storage.h"
#include "tests/support/EngineFixture.h"

namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WindowLock, ASecondGameOnTheDataFolderIsRefused) {
  const char* display = std::getenv("DISPLAY");
  const bool hasDisplay = display && *display;
  if (!hasDisplay && std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no display and no xvfb-run";
  const testing_support::TempFolder folder;
  const auto data = folder.path() / "data";
  std::filesystem::create_directories(data);
  engine::DataFolderLock first;
  std::string error;
  ASSERT_EQ(first.Acquire(data, error), engine::DataFolderLock::Outcome::Held) << error;

  // The window stays open until it is closed: once it has said why it refuses the folder,
  // a stop signal closes it. The wait is for the message, not a fixed time, so a loaded
  // machine that starts the window slowly gives the same result.
  const auto log = folder.path() / "window.log";
  const auto code = folder.path() / "code";
  const std::string window = std::string(LEDGERDASH_EXE) + " window --size 180x320 --data " + data.string() + " 2>" +
                             log.string() + " & pid=$!; i=0; while [ $i -lt 600 ] && ! grep -q another " +
                             log.string() + "; do sleep 0.1; i=$((i+1)); done; kill -TERM $pid; wait $pid; echo $? >" +
                             code.string();
  const std::string command = (hasDisplay ? "sh -c '" : "xvfb-run -a sh -c '") + window + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  EXPECT_EQ(std::stoi(Read(code)), 2) << Read(log);
  EXPECT_NE(Read(log).find("another game is already using the data folder " + data.string()), std::string::npos)
      << Read(log);
  EXPECT_FALSE(std::filesystem::exists(data / "Player.json"));
}

}  // namespace
