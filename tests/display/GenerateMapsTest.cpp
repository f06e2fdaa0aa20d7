// `ledgerdash generate --maps DIR`: each level written also gets its map, drawn by the
// executable's own `shot --map --scene`; without a display the levels are written all
// the same and the error names the map that could not be drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

#include "tests/support/EngineFixture.h"
#include "tests/support/TestPictures.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the ledgerdash executable with `words`, after `environment` (assignments for env).
Ran Ledgerdash(const std::string& words, const fs::path& folder, const std::string& environment = "") {
  const fs::path out = folder / "out.txt";
  const fs::path err = folder / "err.txt";
  const std::string command = (environment.empty() ? "" : "env " + environment + " ") + LEDGERDASH_EXE + " " + words +
                              " >" + out.string() + " 2>" + err.string();
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out), Read(err)};
}

bool CanRender() {
  const char* display = std::getenv("DISPLAY");
  return (display && *display) || std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

TEST(GenerateMapsTest, EveryLevelWrittenGetsItsMapWithTheLegend) {
  if (!CanRender()) GTEST_SKIP() << "no display and no xvfb-run";
  const testing_support::TempFolder folder;
  const fs::path levels = folder.path() / "levels";
  const fs::path maps = folder.path() / "maps";
  const Ran ran =
      Ledgerdash("generate --seed 40 --count 2 --number 3 --out-dir " + levels.string() + " --maps " + maps.string(),
                 folder.path());
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  for (const char* name : {"Level3", "Level4"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::is_regular_file(levels / (std::string(name) + ".json")));
    const fs::path map = maps / (std::string(name) + ".png");
    EXPECT_NE(ran.out.find("  map " + map.string() + "\n"), std::string::npos) << ran.out;
    const testing_support::ReadPicture picture = testing_support::ReadTestPicture(map);
    ASSERT_FALSE(picture.rgba.empty());
    // A map, 1024 pixels of strips and the legend's pale band under them.
    EXPECT_GT(picture.height, 1024);
    const unsigned char* band =
        picture.rgba.data() +
        (static_cast<std::size_t>(picture.height - 2) * static_cast<std::size_t>(picture.width) + 1) * 4;
    EXPECT_GT(band[0], 230);
    EXPECT_GT(band[1], 230);
    EXPECT_GT(band[2], 220);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(maps), fs::directory_iterator()), 2);
}

// No display and no xvfb-run: the level is written, no map, exit 2 and one line that
// names the map (the --out file's name with .png).
TEST(GenerateMapsTest, WithoutADisplayTheLevelIsWrittenAndTheMissingMapNamed) {
  const testing_support::TempFolder folder;
  const fs::path level = folder.path() / "mine.json";
  const fs::path maps = folder.path() / "maps";
  const Ran ran = Ledgerdash("generate --seed 41 --out " + level.string() + " --maps " + maps.string(), folder.path(),
                             "-u DISPLAY PATH=/nonexistent");
  EXPECT_EQ(ran.exitCode, 2);
  EXPECT_TRUE(fs::is_regular_file(level));
  EXPECT_FALSE(fs::exists(maps / "mine.png"));
  EXPECT_NE(ran.err.find("ledgerdash generate: cannot draw the map " + (maps / "mine.png").string() + " of " +
                         level.string()),
            std::string::npos)
      << ran.err;
  EXPECT_NE(ran.err.find("no display"), std::string::npos) << ran.err;
}

}  // namespace
