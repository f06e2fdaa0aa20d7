// Frames rendered by `ledgerdash shot` (under a virtual display when there is no
// real one): they are pictures of something, not blank.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "engine/base/Trace.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TestPictures.h"

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;

  [[nodiscard]] const unsigned char* At(int x, int y) const {
    return rgba.data() +
           (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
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
    const std::filesystem::path log = folder.path() / (name + ".log");
    const std::string command =
        std::string(LEDGERDASH_EXE) + " shot " + options + " --out " + out.string() + " 2>" + log.string();
    if (std::system(command.c_str()) != 0) {
      std::ifstream in(log);
      ADD_FAILURE() << command << " failed:\n" << std::string(std::istreambuf_iterator<char>(in), {});
    }
    testing_support::ReadPicture read = testing_support::ReadTestPicture(out);
    return Picture{read.width, read.height, std::move(read.rgba)};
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

// Level 5 played for money passes a debt box on its left. 6.6 s after the tap the box
// stands whole beside the runner, low on the screen; 0.2 s later it is just in front of
// the camera and has faded out, where it used to fill the lower-left corner (portrait)
// or the lower middle (landscape). The runner is drawn whole in both.
TEST_F(ShotTest, AnObjectJustPassedFadesOutInsteadOfFillingALowerCorner) {
  struct Case {
    const char* name;
    const char* size;
    const char* at;
    float x0, y0, x1;      // the region, in shares of the picture (to its bottom)
    float minRed, maxRed;  // the share of its pixels in the debt's red
    float minRunner;       // the share of the runner's blue shirt in the middle
  };
  const Case cases[] = {
      {"portrait beside", "390x844", "6.6", 0.0f, 0.7f, 0.35f, 0.15f, 1.0f, 0.03f},
      {"portrait passed", "390x844", "6.8", 0.0f, 0.7f, 0.35f, 0.0f, 0.02f, 0.03f},
      {"landscape beside", "844x390", "6.6", 0.2f, 0.6f, 0.55f, 0.06f, 1.0f, 0.008f},
      {"landscape passed", "844x390", "6.8", 0.2f, 0.6f, 0.55f, 0.0f, 0.02f, 0.008f},
  };
  auto share = [](const Picture& p, float x0, float y0, float x1, float y1, auto&& is) {
    int hits = 0, all = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y) {
      for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
        hits += is(p.At(x, y)) ? 1 : 0;
        ++all;
      }
    }
    return all ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
  };
  auto red = [](const unsigned char* c) { return c[0] > 120 && c[0] > 2 * c[1] && c[0] > 2 * c[2]; };
  auto shirt = [](const unsigned char* c) { return c[2] > 150 && c[2] > c[0] + 80 && c[2] > c[1] + 40; };
  for (const Case& c : cases) {
    const Picture p = Shot(std::string("--level 5 --steer seek-money --at ") + c.at + " --size " + c.size,
                           std::string("passed-") + c.size + "-" + c.at);
    ASSERT_FALSE(p.rgba.empty()) << c.name;
    const float redShare = share(p, c.x0, c.y0, c.x1, 1.0f, red);
    EXPECT_GE(redShare, c.minRed) << c.name;
    EXPECT_LE(redShare, c.maxRed) << c.name;
    EXPECT_GE(share(p, 0.3f, 0.45f, 0.7f, 0.8f, shirt), c.minRunner) << c.name;
  }
}

TEST_F(ShotTest, TheLoadingScreenAndTheEndScreenAreDrawn) {
  // The loading screen's bar fills with progress; the end screen's card and buttons
  // are drawn low on the screen.
  const Picture loading = Shot("--boot 2.5 --size 180x320", "loading");
  ASSERT_EQ(loading.width, 180);
  EXPECT_GT(loading.Colours(0, 0, loading.width, loading.height), 8u);
  const Picture end = Shot("--level 3 --at 40 --steer seek-money --size 180x320", "end");
  ASSERT_EQ(end.height, 320);
  EXPECT_GT(end.Colours(20, 180, 160, 310), 20u);
}

// The interface's rectangles as `shot --ui` writes them.
struct UiRect {
  std::string path;
  std::string kind;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  [[nodiscard]] bool Overlaps(const UiRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  [[nodiscard]] bool Under(const std::string& prefix) const { return path.rfind(prefix, 0) == 0; }
};

struct UiShot {
  int width = 0, height = 0;
  float left = 0, top = 0, right = 0, bottom = 0;  // the safe area's insets
  std::vector<UiRect> rects;
  [[nodiscard]] std::vector<UiRect> Under(const std::string& prefix) const {
    std::vector<UiRect> out;
    for (const UiRect& r : rects) {
      if (r.Under(prefix)) out.push_back(r);
    }
    return out;
  }
  [[nodiscard]] int IndexOf(const std::string& prefix) const {
    for (std::size_t i = 0; i < rects.size(); ++i) {
      if (rects[i].Under(prefix)) return static_cast<int>(i);
    }
    return -1;
  }
};

// A phone shape: its size (rendered at a third, or at its own size), and the safe area's insets in pixels.
struct Shape {
  const char* name;
  int width, height;
  const char* insets;    // L,T,R,B
  float pixelsPerPoint;  // of the full-size screen
  // 44 points (a fingertip) in the pixels of the picture rendered, at a third or its own size.
  [[nodiscard]] float Finger() const {
    const float full = std::stof(std::string(name));  // the width in the name, "WxH"
    return 44 * pixelsPerPoint * static_cast<float>(width) / full;
  }
};

// 9:16, 19.5:9 (notch and home indicator), 20:9 (a punch-hole camera), 4:3 (a tablet), landscape 19.5:9;
// each at a third of its size, so the check stays cheap: the layout scales with the screen.
constexpr Shape kShapes[] = {
    {"720x1280", 240, 427, "0,0,0,0", 2},        {"1170x2532", 390, 844, "0,47,0,34", 3},
    {"1080x2400", 360, 800, "0,33,0,16", 2.625}, {"1536x2048", 512, 683, "0,8,0,7", 2},
    {"2532x1170", 844, 390, "47,0,47,21", 3},
};

class UiLayoutTest : public ShotTest {
 protected:
  UiShot Layout(const Shape& shape, const std::string& options, const std::string& name) {
    const std::string file = (folder.path() / (name + ".json")).string();
    const Picture picture = Shot(options + " --size " + std::to_string(shape.width) + "x" +
                                     std::to_string(shape.height) + " --safe-area " + shape.insets + " --ui " + file,
                                 name);
    EXPECT_EQ(picture.width, shape.width);
    UiShot shot;
    std::ifstream in(file);
    if (!in) return shot;
    const engine::Json json = engine::Json::parse(in);
    shot.width = json["screen"][0];
    shot.height = json["screen"][1];
    shot.left = json["safeArea"][0];
    shot.top = json["safeArea"][1];
    shot.right = json["safeArea"][2];
    shot.bottom = json["safeArea"][3];
    for (const auto& e : json["elements"]) {
      shot.rects.push_back({e["path"], e["kind"], e["rect"][0], e["rect"][1], e["rect"][2], e["rect"][3]});
    }
    return shot;
  }

  // Every rectangle lies inside the screen's safe area (half a pixel of leeway).
  static void ExpectInsideSafeArea(const UiShot& shot, const std::vector<UiRect>& rects, const std::string& what) {
    for (const UiRect& r : rects) {
      EXPECT_GE(r.x0, shot.left - 0.5f) << what << ": " << r.path;
      EXPECT_LE(r.x1, shot.width - shot.right + 0.5f) << what << ": " << r.path;
      EXPECT_GE(r.y0, shot.bottom - 0.5f) << what << ": " << r.path;
      EXPECT_LE(r.y1, shot.height - shot.top + 0.5f) << what << ": " << r.path;
    }
  }
};

// The in-level HUD: the level text, the money bar with its balance, the gold counter,
// the settings gear (and the ending preview when it shows) hang from the top inside the safe area, in
// the top fifth of a portrait screen, and no two of them overlap.
TEST_F(UiLayoutTest, TheHudHangsFromTheTopOfEveryScreenShape) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const UiShot hud = Layout(shape, "--level 3 --at 4 --steer seek-money", std::string("hud-") + shape.name);
    const std::vector<UiRect> levelText = hud.Under("Canvas/HUD Area/Level Text");
    const std::vector<UiRect> bar = hud.Under("Canvas/HUD Area/In-Level UI/Money Bar");
    const std::vector<UiRect> gold = hud.Under("Canvas/Gold Area/Gold Stat");
    const std::vector<UiRect> gear = hud.Under("Canvas/Settings/Settings Button");
    const std::vector<UiRect> preview = hud.Under("Canvas/HUD Area/In-Level UI/Ending Preview");
    ASSERT_EQ(levelText.size(), 1u);
    ASSERT_GE(bar.size(), 4u);  // the bar, a fill, the zero tick, the balance
    ASSERT_GE(gold.size(), 3u);
    ASSERT_EQ(gear.size(), 2u);  // the finger-sized button and the gear drawn in it
    std::vector<std::vector<UiRect>> groups = {levelText, bar, gold, gear};
    if (!preview.empty()) groups.push_back(preview);
    for (std::size_t i = 0; i < groups.size(); ++i) {
      ExpectInsideSafeArea(hud, groups[i], "HUD");
      for (const UiRect& r : groups[i]) {
        if (hud.height > hud.width) {
          EXPECT_GE(r.y0, hud.height * 0.8f) << r.path << " is below the top fifth";
        }
        for (std::size_t j = i + 1; j < groups.size(); ++j) {
          for (const UiRect& o : groups[j]) EXPECT_FALSE(r.Overlaps(o)) << r.path << " overlaps " << o.path;
        }
      }
    }
    // The tap to start is gone once tapped.
    EXPECT_TRUE(hud.Under("Canvas/HUD Area/Tap To Start").empty());
  }
}

// Before the tap: the hand and its label stand low in the middle, above the bottom
// safe area; after a win the end panel's buttons are inside the safe area, thumb-sized
// on a portrait screen, and after collect the reward icons and the gold counter are
// drawn over the panel. The loading screen's bar and label stay on the screen.
TEST_F(UiLayoutTest, TheTapToStartTheEndScreenAndTheLoadingScreenFitEveryShape) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const UiShot tap = Layout(shape, "--level 3 --at -1", std::string("tap-") + shape.name);
    const std::vector<UiRect> start = tap.Under("Canvas/HUD Area/Tap To Start");
    ASSERT_GE(start.size(), 3u);
    ExpectInsideSafeArea(tap, start, "tap to start");
    // Low on an upright screen; on a landscape one, where the HUD keeps its upright size,
    // below the top row.
    const float highest = tap.height > tap.width ? 0.6f : 0.9f;
    for (const UiRect& r : start) EXPECT_LE(r.y1, tap.height * highest) << r.path;

    const UiShot end = Layout(shape, "--level 3 --at 40 --steer seek-money", std::string("end-") + shape.name);
    const std::vector<UiRect> buttons = end.Under("Canvas/End Panel/Panel Area/Win Buttons");
    ASSERT_EQ(buttons.size(), 6u);  // collect, collect x2 and next, with their labels
    ExpectInsideSafeArea(end, end.Under("Canvas/End Panel/Panel Area"), "end screen");
    // The card leaves the ending in view: below the middle of a portrait screen (the
    // end camera frames the ending above it), right of the middle of a landscape one.
    for (const UiRect& r : end.Under("Canvas/End Panel/Panel Area")) {
      if (end.height > end.width) {
        EXPECT_LE(r.y1, 0.45f * end.height) << r.path;
      } else {
        EXPECT_GE(r.x0, 0.5f * end.width) << r.path;
      }
    }
    // Upright, the card stands in the middle of the screen, a wide tablet's too.
    const std::vector<UiRect> card = end.Under("Canvas/End Panel/Panel Area/Panel");
    ASSERT_FALSE(card.empty());
    if (end.height > end.width) {
      EXPECT_NEAR((card[0].x0 + card[0].x1) * 0.5f, end.width * 0.5f, 0.02f * end.width);
    }
    for (const UiRect& r : buttons) {
      if (r.kind == "button" && end.height > end.width) {
        EXPECT_GE(r.y1 - r.y0, 0.09f * end.width) << r.path;
      }
    }
    EXPECT_TRUE(end.Under("Canvas/End Panel/Panel Area/Lose Buttons").empty());
    // The dim behind the panel covers the whole screen, notch and all.
    const std::vector<UiRect> dim = end.Under("Canvas/End Panel/Sun Background");
    ASSERT_EQ(dim.size(), 1u);
    EXPECT_LE(dim[0].x0, 0.5f);
    EXPECT_GE(dim[0].y1, end.height - 0.5f);

    const UiShot collected = Layout(shape, "--level 3 --at 40 --steer seek-money --collect plain --then 0.35",
                                    std::string("collected-") + shape.name);
    const int panel = collected.IndexOf("Canvas/End Panel/Panel Area/Panel");
    ASSERT_GE(panel, 0);
    EXPECT_GT(collected.IndexOf("Canvas/Gold Area/Gold Stat"), panel);
    EXPECT_GT(collected.IndexOf("Canvas/EndScreen/Gold Icon"), panel);
    EXPECT_GE(collected.Under("Canvas/EndScreen/Gold Icon").size(), 10u);
    ExpectInsideSafeArea(collected, collected.Under("Canvas/Gold Area"), "gold counter");

    const UiShot loading = Layout(shape, "--boot 2.5", std::string("loading-") + shape.name);
    const std::vector<UiRect> progress = loading.Under("Canvas/Progress Bar");
    const std::vector<UiRect> label = loading.Under("Canvas/Label");
    ASSERT_EQ(progress.size(), 1u);
    ASSERT_EQ(label.size(), 1u);
    ExpectInsideSafeArea(loading, progress, "loading bar");
    ExpectInsideSafeArea(loading, label, "loading label");
    EXPECT_FALSE(progress[0].Overlaps(label[0]));
  }
}

// The wardrobe, open on the start screen with an item previewed: everything it shows
// lies inside the safe area, its buttons (the arrows, every row's cards, close and
// buy) are at least a finger's 44 points on each side and no two of them overlap.
TEST_F(UiLayoutTest, TheWardrobeFitsEveryScreenShape) {
  const std::filesystem::path data = folder.path() / "wardrobe-data";
  std::filesystem::create_directories(data);
  std::ofstream(data / "preferences.json") << "{\"Gold\": 7000}\n";
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const UiShot shot = Layout(shape, "--level 2 --data " + data.string() + " --wardrobe preview:jeans",
                               std::string("wardrobe-") + shape.name);
    std::vector<UiRect> shown, buttons;
    for (const UiRect& r : shot.Under("Canvas/Wardrobe/Wardrobe Panel/")) {
      if (r.Under("Canvas/Wardrobe/Wardrobe Panel/Dim")) continue;  // the whole screen's tap catcher
      shown.push_back(r);
      if (r.kind == "button") buttons.push_back(r);
    }
    ExpectInsideSafeArea(shot, shown, "wardrobe");
    for (const char* row : {"Hat", "Shirt", "Pants", "Shoes", "Accessory"}) {
      const std::string prefix = std::string("Canvas/Wardrobe/Wardrobe Panel/Shelf/Row ") + row;
      std::size_t cards = 0;
      for (const UiRect& r : shot.Under(prefix + "/Cards/Card ")) cards += r.kind == "button";
      EXPECT_GE(cards, 2u) << prefix;
      EXPECT_EQ(shot.Under(prefix + "/Left").empty() || shot.Under(prefix + "/Right").empty(), false) << prefix;
    }
    EXPECT_GE(shot.Under("Canvas/Wardrobe/Wardrobe Panel/Close").size(), 1u);
    EXPECT_GE(shot.Under("Canvas/Wardrobe/Wardrobe Panel/Actions/Buy").size(), 1u);
    // The start screen's own buttons are not tappable through it.
    EXPECT_TRUE(shot.Under("Canvas/Wardrobe/Wardrobe Button").empty());
    const float finger = shape.Finger();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const UiRect& r = buttons[i];
      EXPECT_GE(r.x1 - r.x0, finger) << r.path;
      EXPECT_GE(r.y1 - r.y0, finger) << r.path;
      for (std::size_t j = i + 1; j < buttons.size(); ++j) {
        EXPECT_FALSE(r.Overlaps(buttons[j])) << r.path << " overlaps " << buttons[j].path;
      }
    }
  }
}

// The map of a level from above, with where it says things are (`--ui`).
class MapTest : public ShotTest {
 protected:
  struct Map {
    Picture picture;
    engine::Json report;
    // The pixel at a reported point (origin bottom left), or null off the picture.
    [[nodiscard]] const unsigned char* At(const engine::Json& point) const {
      const int x = static_cast<int>(point[0].get<float>());
      const int y = picture.height - 1 - static_cast<int>(point[1].get<float>());
      if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return nullptr;
      return picture.At(x, y);
    }
    // Whether some pixel within `reach` of the point passes `test`.
    template <typename Test>
    [[nodiscard]] bool Near(const engine::Json& point, int reach, Test test) const {
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          const engine::Json moved = {point[0].get<float>() + dx, point[1].get<float>() + dy};
          if (const unsigned char* p = At(moved); p && test(p)) return true;
        }
      }
      return false;
    }
  };

  Map MakeMap(const std::string& options, const std::string& name) {
    const std::string file = (folder.path() / (name + ".json")).string();
    Map map;
    map.picture = Shot("--map " + options + " --ui " + file, name);
    std::ifstream in(file);
    if (in) map.report = engine::Json::parse(in);
    return map;
  }
};

bool Reddish(const unsigned char* p) { return p[0] > p[1] + 70 && p[0] > p[2] + 70; }
bool Purplish(const unsigned char* p) { return p[0] > p[1] + 30 && p[2] > p[1] + 30; }
// Within `tolerance` (summed over the channels) of an [r, g, b] colour.
bool Like(const unsigned char* p, const std::array<int, 3>& colour, int tolerance = 60) {
  return std::abs(p[0] - colour[0]) + std::abs(p[1] - colour[1]) + std::abs(p[2] - colour[2]) < tolerance;
}
// The map's mark over money: a strong green, unlike the pale note seen from above.
constexpr std::array<int, 3> kMoneyMark = {23, 158, 61};

// Level 11 runs along the world's z: a portrait map with its debts red, its money
// marked green and its stairs purple where the level puts them, and the left and right
// autopilots' paths apart, each drawn in its own colour.
TEST_F(MapTest, ObjectsAndPathsAreWhereTheLevelPutsThem) {
  const Map map = MakeMap("--level 11", "map11");
  ASSERT_FALSE(map.picture.rgba.empty());
  ASSERT_TRUE(map.report.is_object());
  // The strips are 1024 pixels high, the legend's band under them.
  const int legend = map.report["legend"]["rect"][3];
  EXPECT_GT(legend, 0);
  EXPECT_EQ(map.picture.height, 1024 + legend);
  EXPECT_LT(map.picture.width, 1024);
  int debts = 0, stairs = 0, money = 0;
  for (const auto& object : map.report["objects"]) {
    const std::string kind = object["kind"];
    if (kind == "debt") {
      ++debts;
      EXPECT_TRUE(map.Near(object["pixel"], 3, Reddish)) << object["name"];
    } else if (kind == "money") {
      ++money;
      EXPECT_TRUE(map.Near(object["pixel"], 1, [](const unsigned char* p) { return Like(p, kMoneyMark); }))
          << object["name"];
    } else if (kind == "stairs") {
      ++stairs;
      // A step is placed by its front edge, and the paths cross its middle.
      EXPECT_TRUE(map.Near(object["pixel"], 16, Purplish)) << object["name"];
    }
    // Nothing of the level is drawn where the legend is.
    EXPECT_GT(object["pixel"][1].get<float>(), legend) << object["name"];
  }
  EXPECT_GT(debts, 0);
  EXPECT_GT(money, 0);
  EXPECT_GT(stairs, 0);

  // Each path's pixels, and how many of them show its own colour.
  std::map<std::string, std::pair<double, int>> meanXAndOwn;
  const auto& paths = map.report["paths"];
  ASSERT_EQ(paths.size(), 5u);
  const std::map<std::string, std::array<int, 3>> colours = {{"left", {38, 102, 255}}, {"right", {255, 140, 13}}};
  for (const auto& path : paths) {
    const auto colour = colours.find(path["autopilot"]);
    if (colour == colours.end()) continue;
    double sum = 0;
    int own = 0;
    for (const auto& point : path["pixels"]) {
      sum += point[0].get<float>();
      own += map.Near(point, 3, [&](const unsigned char* p) { return Like(p, colour->second); });
    }
    meanXAndOwn[colour->first] = {sum / static_cast<double>(path["pixels"].size()), own};
    EXPECT_GT(own, static_cast<int>(path["pixels"].size()) / 2) << colour->first;
  }
  EXPECT_LT(meanXAndOwn["left"].first + 3, meanXAndOwn["right"].first);
}

// The legend, in the band under the strips at the README's size and a phone's: every
// kind of mark and every autopilot, each swatch in its colour and a dark label beside it.
TEST_F(MapTest, TheLegendShowsEveryMarkInItsColourUnderTheTrack) {
  for (const char* size : {"320x640", "1170x2532"}) {
    SCOPED_TRACE(size);
    const Map map = MakeMap(std::string("--level 30 --size ") + size, std::string("legend") + size);
    ASSERT_FALSE(map.picture.rgba.empty());
    EXPECT_EQ(std::to_string(map.picture.width) + "x" + std::to_string(map.picture.height), size);
    const auto& legend = map.report["legend"];
    const float top = legend["rect"][3];
    EXPECT_EQ(legend["rect"][2], map.picture.width);
    EXPECT_LT(top, map.picture.height / 4);
    std::vector<std::string> labels;
    for (const auto& entry : legend["entries"]) {
      const std::string label = entry["label"];
      labels.push_back(label);
      const std::array<int, 3> colour = entry["colour"];
      EXPECT_LT(entry["pixel"][1].get<float>(), top) << label;
      EXPECT_TRUE(map.Near(entry["pixel"], 1, [&](const unsigned char* p) { return Like(p, colour); })) << label;
      // The label's dark ink starts a little right of the swatch.
      int ink = 0;
      for (int dx = 8; dx < 40; ++dx) {
        ink += map.Near({entry["pixel"][0].get<float>() + static_cast<float>(dx), entry["pixel"][1]}, 2,
                        [](const unsigned char* p) { return p[0] < 110 && p[1] < 110 && p[2] < 130; });
      }
      EXPECT_GT(ink, 3) << label;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"money", "bonus", "debt", "stairs", "finish", "stay", "left", "right",
                                                "seek-money", "seek-debt"}));
    // The paths keep clear of the band: the track is never under the legend.
    for (const auto& path : map.report["paths"]) {
      for (const auto& point : path["pixels"]) {
        ASSERT_GT(point[1].get<float>(), top) << path["autopilot"];
      }
    }
  }
}

// Houses, trees and the other scenery are greyed on the map: a red roof no longer
// reads as a debt, and every debt-red pixel above the legend belongs to a debt.
TEST_F(MapTest, SceneryIsGreyedSoOnlyDebtsAreRed) {
  const Map map = MakeMap("--level 11", "scenery11");
  ASSERT_TRUE(map.report.is_object());
  const int legend = map.report["legend"]["rect"][3];
  std::vector<std::pair<float, float>> debts;
  for (const auto& object : map.report["objects"]) {
    if (object["kind"] == "debt") debts.emplace_back(object["pixel"][0], object["pixel"][1]);
  }
  ASSERT_FALSE(debts.empty());
  // A bill or a continuous debt reaches at most this far from its middle, at 1024 pixels.
  constexpr float kReach = 40;
  int red = 0, stray = 0;
  for (int y = 0; y < map.picture.height - legend; ++y) {
    for (int x = 0; x < map.picture.width; ++x) {
      const unsigned char* p = map.picture.At(x, y);
      if (!(p[0] > p[1] + 90 && p[0] > p[2] + 90 && p[1] < 110)) continue;
      ++red;
      const auto fy = static_cast<float>(map.picture.height - 1 - y);
      bool nearDebt = false;
      for (const auto& [dx, dy] : debts)
        nearDebt = nearDebt || std::hypot(dx - static_cast<float>(x), dy - fy) < kReach;
      stray += !nearDebt;
    }
  }
  EXPECT_GT(red, 100);
  EXPECT_EQ(stray, 0);
}

// A level file outside the catalogue (one generate wrote) is mapped with --scene: here
// level 11 without its single notes, so the map is the file's and not the catalogue's.
TEST_F(MapTest, ASceneFileOutsideTheCatalogueIsMapped) {
  std::ifstream in(std::filesystem::path(LEDGER_SOURCE_DIR) / "content/Scenes/Generated/Level11.json");
  std::string text, line;
  int dropped = 0;
  while (std::getline(in, line)) {
    // Each single note but the last object of the file, which has no comma after it.
    if (line.find("\"Templates/Money\"") != std::string::npos && line.ends_with("},")) {
      ++dropped;
      continue;
    }
    text += line + "\n";
  }
  ASSERT_GT(dropped, 0);
  const std::filesystem::path file = folder.path() / "fewer notes.json";
  std::ofstream(file) << text;

  const auto count = [](const Map& map, const std::string& kind) {
    int n = 0;
    for (const auto& object : map.report["objects"]) n += object["kind"] == kind;
    return n;
  };
  const Map catalogue = MakeMap("--level 11 --size 320x640", "catalogue11");
  const Map outside = MakeMap("--scene '" + file.string() + "' --size 320x640", "outside11");
  ASSERT_TRUE(outside.report.is_object());
  EXPECT_EQ(count(outside, "debt"), count(catalogue, "debt"));
  EXPECT_EQ(count(outside, "stairs"), count(catalogue, "stairs"));
  EXPECT_EQ(count(outside, "money"), count(catalogue, "money") - dropped);
  EXPECT_EQ(outside.report["paths"].size(), 5u);

  // A file that is not there is refused before anything is drawn.
  const std::string command = std::string(LEDGERDASH_EXE) + " shot --map --scene " +
                              (folder.path() / "none.json").string() + " --out " +
                              (folder.path() / "none.png").string() + " 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "none.png"));
}

TEST_F(ShotTest, ABadSizeIsRefusedBeforeAnythingRuns) {
  const std::string command =
      std::string(LEDGERDASH_EXE) + " shot --size 10x10 --out " + (folder.path() / "x.png").string() + " 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "x.png"));
}

// A bad option is one line and a pointer to --help, as with the other commands; no
// display is needed to say so.
TEST(CommandOptions, ABadOptionIsOneLineAndAPointerToHelp) {
  const testing_support::TempFolder folder;
  for (const char* command : {"shot", "window"}) {
    const std::filesystem::path log = folder.path() / "err.log";
    const std::string line = std::string(LEDGERDASH_EXE) + " " + command + " --bogus 2>" + log.string();
    const int status = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << command << ": " << status;
    std::ifstream in(log);
    EXPECT_EQ(
        std::string(std::istreambuf_iterator<char>(in), {}),
        "ledgerdash " + std::string(command) + ": unknown option --bogus\nsee 'ledgerdash " + command + " --help'\n");
  }
}

}  // namespace
