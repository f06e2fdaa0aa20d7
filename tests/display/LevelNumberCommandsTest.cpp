// One level number for every command: `sim --level N`, `balance --level N` and
// `shot --level N` play the same scene for the same N and show N on the HUD.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "engine/base/Trace.h"
#include "tests/support/EngineFixture.h"

namespace {

struct Output {
  int exitCode = -1;
  std::vector<std::string> lines;  // standard output
};

Output Ledgerdash(const std::string& words) {
  Output out;
  const std::string command = std::string(LEDGERDASH_EXE) + " " + words + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = ::pclose(pipe);
  out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.lines.push_back(line);
  return out;
}

bool CanRender() {
  const char* display = std::getenv("DISPLAY");
  return (display && *display) || std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

// The text of the HUD's level label in a `shot --ui` report; empty when not shown.
std::string HudLevelText(const std::filesystem::path& report) {
  std::ifstream in(report);
  if (!in) return {};
  const engine::Json json = engine::Json::parse(in);
  for (const auto& e : json["elements"]) {
    if (e["path"] == "Canvas/HUD Area/Level Text") return e.value("text", "");
  }
  return {};
}

TEST(LevelNumberCommands, TheSameNumberPlaysTheSameSceneAndShowsOnTheHud) {
  if (!CanRender()) GTEST_SKIP() << "no display and no xvfb-run";
  testing_support::TempFolder folder;
  struct Case {
    int level;
    const char* scene;
  };
  const Case cases[] = {
      {1, "Scenes/Tutorial1"},           // the first tutorial
      {3, "Scenes/Level1"},              // the first level after the tutorials
      {11, "Scenes/Generated/Level11"},  // the first generated level
      {50, "Scenes/Generated/Level50"},  // the catalogue's last entry
      {51, "Scenes/Level1"},             // past the end: the levels again, without the tutorials
  };
  for (const Case& c : cases) {
    const std::string n = std::to_string(c.level);
    SCOPED_TRACE("level " + n);
    const std::string named = "level " + n + "  scene " + c.scene + "  ";

    const Output sim = Ledgerdash("sim --level " + n + " --data " + (folder.path() / ("sim" + n)).string());
    EXPECT_EQ(sim.exitCode, 0);
    ASSERT_EQ(sim.lines.size(), 1u);
    EXPECT_TRUE(sim.lines[0].starts_with(named)) << sim.lines[0];

    const Output balance = Ledgerdash("balance --level " + n);
    EXPECT_EQ(balance.exitCode, 0);
    ASSERT_EQ(balance.lines.size(), 8u);  // the heading, five autopilots, the verdict, the margin
    for (std::size_t i = 1; i < 6; ++i) {
      EXPECT_TRUE(balance.lines[i].starts_with(n + std::string(7 - n.size(), ' ') + c.scene + " ")) << balance.lines[i];
    }
    EXPECT_EQ(balance.lines[6], "level " + n + " (" + c.scene + "): all four endings reached");

    const std::filesystem::path ui = folder.path() / ("shot" + n + ".json");
    const Output shot = Ledgerdash("shot --level " + n + " --at -0.5 --size 90x160 --ui " + ui.string() + " --out " +
                                   (folder.path() / ("shot" + n + ".png")).string());
    EXPECT_EQ(shot.exitCode, 0);
    ASSERT_EQ(shot.lines.size(), 1u);
    EXPECT_TRUE(shot.lines[0].starts_with(named)) << shot.lines[0];
    EXPECT_EQ(HudLevelText(ui), "LEVEL " + n);
  }
}

}  // namespace
