// Frames rendered by `ledgerdash shot` (under a virtual display when there is no
// real one): they are pictures of something, not blank.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "tests/support/EngineFixture.h"

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;

  [[nodiscard]] const unsigned char* At(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  }
  // Distinct colours in a region, each channel rounded to 16 levels.
  [[nodiscard]] std::size_t Colours(int x0, int y0, int x1, int y1) const {
    std::set<int> seen;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = At(x, y);
        seen.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
      }
    }
    return seen.size();
  }
};

bool CanRender() {
  const char* display = std::getenv("DISPLAY");
  return (display && *display) || std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

class ShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanRender()) GTEST_SKIP() << "no display and no xvfb-run";
  }

  // Runs `ledgerdash shot` with `options`; the picture, or none when it failed.
  Picture Shot(const std::string& options, const std::string& name) {
    const std::filesystem::path out = folder.path() / (name + ".png");
    const std::string command = std::string(LEDGERDASH_EXE) + " shot " + options + " --out " + out.string() + " 2>" +
                                (folder.path() / (name + ".log")).string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Picture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(out.string().c_str(), &picture.width, &picture.height, &channels, 4);
    if (!pixels) return picture;
    picture.rgba.assign(pixels, pixels + static_cast<std::size_t>(picture.width) * picture.height * 4);
    stbi_image_free(pixels);
    return picture;
  }

  testing_support::TempFolder folder;
};

TEST_F(ShotTest, TheDemoSceneIsAPictureOfTrackRunnerAndHud) {
  const Picture p = Shot("--demo --at 0.5 --size 360x640", "demo");
  ASSERT_EQ(p.width, 360);
  ASSERT_EQ(p.height, 640);
  EXPECT_GT(p.Colours(0, 0, p.width, p.height), 40u);
  // The top is sky blue, the bottom the track's light surface.
  const unsigned char* sky = p.At(p.width / 2, 4);
  EXPECT_GT(sky[2], sky[0]);
  const unsigned char* road = p.At(p.width / 2, p.height - 4);
  EXPECT_GT(road[0], 200);
  EXPECT_GT(road[1], 200);
  // The level text at the top: white glyphs with their outline among the sky.
  EXPECT_GT(p.Colours(p.width / 4, p.height * 3 / 100, p.width * 3 / 4, p.height * 10 / 100), 6u);
}

// The HUD's money bar of a level played into debt and of the same level played for
// money: the balance text and the fills differ, and only the debt shows red.
TEST_F(ShotTest, TheMoneyBarTellsADebtRunFromAProfitRun) {
  const Picture debt = Shot("--level 3 --at 4 --steer seek-debt --size 360x640", "debt");
  const Picture profit = Shot("--level 3 --at 4 --steer seek-money --size 360x640", "profit");
  ASSERT_EQ(debt.rgba.size(), profit.rgba.size());
  ASSERT_FALSE(debt.rgba.empty());
  int redder = 0, differing = 0;
  for (int y = 64; y < 96; ++y) {  // the bar, below the level text
    for (int x = 70; x < 290; ++x) {
      const unsigned char* a = debt.At(x, y);
      const unsigned char* b = profit.At(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60) ++differing;
      if (a[0] > a[1] + 80 && b[0] <= b[1] + 80) ++redder;
    }
  }
  EXPECT_GT(differing, 300);
  EXPECT_GT(redder, 100);
}

TEST_F(ShotTest, TheLoadingScreenAndTheEndScreenAreDrawn) {
  // The loading screen's bar fills with progress; the end screen's panel and buttons
  // stand in the middle of the screen.
  const Picture loading = Shot("--boot 2.5 --size 180x320", "loading");
  ASSERT_EQ(loading.width, 180);
  EXPECT_GT(loading.Colours(0, 0, loading.width, loading.height), 8u);
  const Picture end = Shot("--level 3 --at 40 --steer seek-money --size 180x320", "end");
  ASSERT_EQ(end.height, 320);
  EXPECT_GT(end.Colours(20, 60, 160, 240), 20u);
}

TEST_F(ShotTest, ABadSizeIsRefusedBeforeAnythingRuns) {
  const std::string command = std::string(LEDGERDASH_EXE) + " shot --size 10x10 --out " +
                              (folder.path() / "x.png").string() + " 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "x.png"));
}

}  // namespace
