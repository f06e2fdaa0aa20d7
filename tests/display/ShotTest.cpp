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

TEST_F(ShotTest, TheBalanceOnTheMoneyBarShowsDebtAndProfitApart) {
  const Picture debt = Shot("--demo --demo-balance=-45000 --size 360x640", "debt");
  const Picture profit = Shot("--demo --demo-balance=3500 --size 360x640", "profit");
  ASSERT_EQ(debt.rgba.size(), profit.rgba.size());
  ASSERT_FALSE(debt.rgba.empty());
  // The bar's region (below the level text): the red fill and its text against the
  // green fill and another text.
  int redder = 0, differing = 0;
  for (int y = 70; y < 110; ++y) {
    for (int x = 60; x < 300; ++x) {
      const unsigned char* a = debt.At(x, y);
      const unsigned char* b = profit.At(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60) ++differing;
      if (a[0] > a[1] + 80 && b[0] <= b[1] + 80) ++redder;
    }
  }
  EXPECT_GT(differing, 500);
  EXPECT_GT(redder, 500);
}

TEST_F(ShotTest, AContentLevelRendersToo) {
  const Picture p = Shot("--level 1 --at 1 --size 180x320", "level");
  ASSERT_EQ(p.width, 180);
  ASSERT_EQ(p.height, 320);
  EXPECT_GT(p.Colours(0, 0, p.width, p.height), 1u);
}

TEST_F(ShotTest, ABadSizeIsRefusedBeforeAnythingRuns) {
  const std::string command = std::string(LEDGERDASH_EXE) + " shot --size 10x10 --out " +
                              (folder.path() / "x.png").string() + " 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "x.png"));
}

}  // namespace
