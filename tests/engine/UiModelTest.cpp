// The UI model: number formats, placement rectangles, the canvas, buttons and UI
// event triggers fed by pointer input, and pictures loaded from content.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/reflect/ContentError.h"
#include "engine/ui/BoundMethods.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Picture.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/internal/SafeArea.h"
#include "engine/ui/TextFormat.h"
#include "engine/ui/UiEventTrigger.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/TestPictures.h"

namespace {

using engine::Vec2;
using engine::ui::FormatN0;
using engine::ui::FormatShortest;
using testing_support::EngineFixture;

// Drives the UI code through its public calls and compares the results with values worked out by
// hand. The number formats are plain functions and need no engine, while the layout and pointer
// tests share a fixture that puts a canvas in a world. Those tests set the screen, the insets or
// the pointer first, run a frame so that the engine takes them in, and only then read rectangles
// or recorded calls. The picture tests write small files into a temporary content folder and load
// them by key, directly or through a scene description.
struct N0Case {
  double value;
  const char* text;
};

class FormatN0Test : public ::testing::TestWithParam<N0Case> {};

TEST_P(FormatN0Test, GroupsWholeNumbersRoundedHalfAwayFromZero) {
  EXPECT_EQ(FormatN0(GetParam().value), GetParam().text);
}

// Halves go away from zero rather than to the even neighbour, so 2.5 gives 3 and -2.5 gives -3. A
// negative value that rounds to zero loses its sign: -0.4 is "0". Rounding comes before grouping,
// as 999.5 shows: it becomes 1000 and so gains a separator. 1e21 is exactly representable as a
// double, so its zeros are exact digits.
INSTANTIATE_TEST_SUITE_P(Values, FormatN0Test,
                         ::testing::Values(N0Case{0, "0"}, N0Case{0.4, "0"}, N0Case{-0.4, "0"}, N0Case{0.5, "1"},
                                           N0Case{-0.5, "-1"}, N0Case{2.5, "3"}, N0Case{-2.5, "-3"}, N0Case{999, "999"},
                                           N0Case{999.5, "1,000"}, N0Case{2500, "2,500"}, N0Case{-2500, "-2,500"},
                                           N0Case{100000, "100,000"}, N0Case{1234567.49, "1,234,567"},
                                           N0Case{2147483647.0, "2,147,483,647"},
                                           // Either side of 2^63, where the digits stop coming from a 64-bit integer.
                                           N0Case{9223372036854774784.0, "9,223,372,036,854,774,784"},
                                           N0Case{-9223372036854775808.0, "-9,223,372,036,854,775,808"},
                                           N0Case{1e21, "1,000,000,000,000,000,000,000"},
                                           N0Case{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                                           N0Case{std::numeric_limits<double>::infinity(), "Infinity"},
                                           N0Case{-std::numeric_limits<double>::infinity(), "-Infinity"}));

// The separator is an option of the single call; the table above passes none and gets commas.
TEST(TextFormatTest, GroupSeparatorComesFromTheFormat) {
  EXPECT_EQ(FormatN0(1234567, {.groupSeparator = "."}), "1.234.567");
  EXPECT_EQ(FormatN0(1234567, {.groupSeparator = ""}), "1234567");
}

TEST(TextFormatTest, ShortestTextReadsBackAndUsesAPointInEveryLocale) {
  // A locale with a decimal comma, where one is installed, must change nothing.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
    // setlocale returns null for a locale that is not installed, and that name is skipped. "C"
    // exists everywhere, so the checks below run at least once.
    if (!std::setlocale(LC_ALL, name)) continue;
    EXPECT_EQ(FormatShortest(12.5f), "12.5") << name;
    EXPECT_EQ(FormatShortest(0.1f), "0.1") << name;
    EXPECT_EQ(FormatShortest(3.0f), "3") << name;
    // A double has its own shortest text. 0.1f widened to double would need 0.10000000149011612,
    // so the value must be formatted at the precision it came in.
    EXPECT_EQ(FormatShortest(0.1), "0.1") << name;
    // Eight digits are needed here: 0.3333333 would read back as the neighbouring float.
    EXPECT_EQ(FormatShortest(1.0f / 3.0f), "0.33333334") << name;
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow. The name
  // was copied into a string because later setlocale calls may overwrite the buffer it came from.
  // std::stof below also follows the locale's decimal point.
  std::setlocale(LC_ALL, before.c_str());
  for (float value : {12.5f, 0.1f, 1e-5f, 3.4e38f, 1.0f / 3.0f, 7.25f}) {
    EXPECT_EQ(std::stof(FormatShortest(value)), value);
  }
  // NaN stays out of the loop above because it never compares equal, not even to itself.
  EXPECT_EQ(FormatShortest(std::numeric_limits<float>::quiet_NaN()), "NaN");
}

// The canvas is made in the constructor, so it exists before a test body starts. In the tests
// `engine.` is the inherited engine object while `engine::` still names the namespace, since
// lookup before `::` ignores variables.
class UiFixture : public EngineFixture {
 protected:
  UiFixture() {
    engine::Object& object = engine.world().CreateObject("Canvas");
    canvas = &object.AddComponent<engine::ui::Canvas>();
  }
  // Places a rectangle by its centre, in the parent's units; a null parent means the canvas. Both
  // anchors sit on the parent's lower left corner, so sizeDelta is the full size: centre {300,
  // 300} with size {200, 100} covers x 200 to 400 and y 250 to 350. Tests that need other anchors
  // or another pivot change them afterwards.
  engine::ui::RectPlacement& Rect(const std::string& name, engine::Transform* parent, Vec2 center, Vec2 size) {
    engine::Object& object = engine.world().CreateObject(name, parent ? parent : &canvas->transform());
    auto& rect = object.AddComponent<engine::ui::RectPlacement>();
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.sizeDelta = size;
    object.transform().SetLocalPosition({center.x, center.y, 0});
    return rect;
  }
  // Press and release are both given before the one frame runs, so a whole tap must be recognised
  // within a single frame. The results can be checked as soon as this returns.
  void Tap(Vec2 at) {
    engine.input().Press(0, at);
    engine.input().Release(0, at);
    Frames(1);
  }
  engine::ui::Canvas* canvas = nullptr;
};

void ExpectRect(const engine::ui::ScreenRect& rect, Vec2 min, Vec2 max) {
  EXPECT_NEAR(rect.min.x, min.x, 1e-2);
  EXPECT_NEAR(rect.min.y, min.y, 1e-2);
  EXPECT_NEAR(rect.max.x, max.x, 1e-2);
  EXPECT_NEAR(rect.max.y, max.y, 1e-2);
}

TEST_F(UiFixture, ReferencePixelsAreScaledToTheScreen) {
  engine.screen() = {540, 960};
  auto& button = Rect("Button", nullptr, {540, 300}, {200, 100});
  Frames(1);
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  // Both sides of the screen are half the 1080 by 1920 reference. In x, 540 - 100 and 540 + 100
  // halve to 220 and 320; in y, 250 and 350 halve to 125 and 175.
  ExpectRect(button.ScreenBounds(), {220, 125}, {320, 175});
  EXPECT_NEAR(button.transform().position().x, 270, 1e-3);  // world position is in screen pixels
}

// The canvas's own placement is the screen's scale every frame, whatever moved it, and
// the rectangles under it follow a new screen size at once.
TEST_F(UiFixture, TheCanvasPlacementFollowsTheScreenEveryFrame) {
  engine.screen() = {540, 960};
  auto& button = Rect("Button", nullptr, {540, 300}, {200, 100});
  Frames(1);
  EXPECT_NEAR(button.transform().position().x, 270, 1e-3);
  // Position, rotation and scale are all disturbed, so the next frame has to restore each of them.
  canvas->transform().SetLocalPosition({5, 5, 0});
  canvas->transform().SetLocalEulerAngles({0, 0, 30});
  canvas->transform().SetLocalScale({2, 2, 2});
  Frames(1);
  EXPECT_EQ(canvas->transform().localPosition(), engine::Vec3(0.0f));
  EXPECT_EQ(canvas->transform().localRotation(), engine::kIdentityRotation);
  // Only x and y take the screen's scale; z stays 1.
  EXPECT_EQ(canvas->transform().localScale(), engine::Vec3(0.5f, 0.5f, 1.0f));
  EXPECT_NEAR(button.transform().position().x, 270, 1e-3);
  // At the full reference size the scale is 1, so the button's x goes from 270 to 540.
  engine.screen() = {1080, 1920};
  Frames(1);
  EXPECT_NEAR(button.transform().position().x, 540, 1e-3);
}

TEST_F(UiFixture, ATallerScreenKeepsTopAnchoredRectanglesAtTheTop) {
  auto& top = Rect("Top", nullptr, {540, 1820}, {400, 100});
  top.anchorMin = top.anchorMax = {0.5f, 1};
  top.transform().SetLocalPosition({540, 1820, 0});
  auto& bottom = Rect("Bottom", nullptr, {540, 100}, {400, 100});
  engine.screen() = {1080, 2400};
  Frames(1);
  // The width still equals the reference, so the scale stays 1 and the extra 480 pixels all go
  // into the height. The top edge was designed at 1820 + 50 = 1870, 50 below 1920, and must now be
  // at 2350. The bottom rectangle does not move.
  EXPECT_NEAR(top.ScreenBounds().max.y, 2400 - 50, 1e-2);  // 50 px below the top, as designed
  EXPECT_NEAR(bottom.ScreenBounds().min.y, 50, 1e-2);
  EXPECT_NEAR(canvas->size().y, 2400, 1e-2);
}

// Expand fits the whole reference inside any screen; Shrink covers the screen with it.
TEST_F(UiFixture, TheScreenMatchModeFitsOrCoversTheReference) {
  struct Case {
    engine::ui::ScreenMatchMode mode;
    engine::Screen screen;
    float scale;
  };
  using Mode = engine::ui::ScreenMatchMode;
  // Expand takes the smaller of the two side ratios and Shrink the larger. For 1170 x 2532 these
  // are 1170 / 1080 = 1.083 and 2532 / 1920 = 1.319. The one canvas is reused, so each case sets
  // both the mode and the screen before its frame.
  for (const Case& c :
       {Case{Mode::Expand, {1170, 2532}, 1170.0f / 1080}, Case{Mode::Expand, {2532, 1170}, 1170.0f / 1920},
        Case{Mode::Expand, {1536, 2048}, 2048.0f / 1920}, Case{Mode::Shrink, {1170, 2532}, 2532.0f / 1920},
        Case{Mode::Shrink, {2532, 1170}, 2532.0f / 1080}}) {
    canvas->screenMatchMode = c.mode;
    engine.screen() = c.screen;
    Frames(1);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4) << c.screen.width << "x" << c.screen.height;
    const Vec2 size = canvas->size();
    // The canvas size is the screen divided by the scale. Expand at 1170 x 2532 gives 1080 by
    // about 2337, which holds the reference; Shrink gives about 887 by 1920, which lies inside it.
    // The 0.01 absorbs rounding on the side that sets the scale.
    const bool fits = size.x >= 1080 - 0.01f && size.y >= 1920 - 0.01f;
    const bool covers = size.x <= 1080 + 0.01f && size.y <= 1920 + 0.01f;
    EXPECT_TRUE(c.mode == Mode::Expand ? fits : covers);
  }
}

// A safe-area rectangle follows the insets, and its children anchored to its corners
// follow it, whether the insets come before the first layout or change later; a
// background outside it still covers the whole screen.
TEST_F(UiFixture, ASafeAreaKeepsItsChildrenClearOfTheInsets) {
  auto& background = Rect("Background", nullptr, {540, 960}, {0, 0});
  background.anchorMin = {0, 0};
  background.anchorMax = {1, 1};
  auto& safe = Rect("Safe", nullptr, {0, 0}, {0, 0});
  safe.anchorMin = {0, 0};
  safe.anchorMax = {1, 1};
  // With the pivot in the lower left corner, positions of the children count from that corner of
  // the safe rectangle, which is what the insets move.
  safe.pivot = {0, 0};
  safe.object().AddComponent<engine::ui::SafeArea>();
  // The upper edge is 1870 + 50 = 1920, the very top of the reference, so this rectangle must
  // touch the upper end of the safe area with no gap.
  auto& top = Rect("Top", &safe.transform(), {540, 1870}, {400, 100});
  top.anchorMin = top.anchorMax = {0.5f, 1};
  auto& corner = Rect("Corner", &safe.transform(), {50, 50}, {100, 100});
  engine.screen() = {1080, 2400};
  engine.safeArea() = {.left = 0, .right = 0, .top = 120, .bottom = 60};
  Frames(1);
  ExpectRect(top.ScreenBounds(), {340, 2400 - 120 - 100}, {740, 2400 - 120});
  // The corner child fills 0 to 100 in its parent, so the bottom inset of 60 lifts it to 60 to
  // 160.
  ExpectRect(corner.ScreenBounds(), {0, 60}, {100, 160});
  ExpectRect(background.ScreenBounds(), {0, 0}, {1080, 2400});
  // Turned to landscape with the notch on the left; the canvas scale changes too.
  canvas->screenMatchMode = engine::ui::ScreenMatchMode::Expand;
  engine.screen() = {2400, 1080};
  engine.safeArea() = {.left = 120, .right = 0, .top = 0, .bottom = 40};
  Frames(1);
  // The scale is now 1080 / 1920 = 0.5625, the smaller ratio. Insets are screen pixels and are not
  // scaled, while the child's 100 units shrink to 56.25 pixels.
  ExpectRect(corner.ScreenBounds(), {120, 40}, {120 + 100 * 0.5625f, 40 + 100 * 0.5625f});
  EXPECT_NEAR(top.ScreenBounds().max.y, 1080, 1e-2);
  // The safe width is 2400 - 120 = 2280, so its middle lies at 120 + 1140 = 1260.
  EXPECT_NEAR(top.ScreenBounds().center().x, 120 + (2400 - 120) / 2.0f, 1e-2);
  ExpectRect(background.ScreenBounds(), {0, 0}, {2400, 1080});
  // And back: no drift.
  engine.safeArea() = {};
  engine.screen() = {1080, 1920};
  Frames(1);
  // With no insets and the reference size, the rectangles must be back at their designed places:
  // 540 ± 200 and 1870 ± 50.
  ExpectRect(top.ScreenBounds(), {340, 1820}, {740, 1920});
  ExpectRect(corner.ScreenBounds(), {0, 0}, {100, 100});
}

TEST_F(UiFixture, OffsetsAndAnchorsStretchOverTheParent) {
  auto& parent = Rect("Panel", nullptr, {540, 960}, {600, 400});
  auto& child = Rect("Fill", &parent.transform(), {10, 20}, {5, 5});
  // The offsets are zeroed while both anchors are still on one corner, so moving the anchors apart
  // must leave the offsets at zero. The child then fills the panel, 240 to 840 by 760 to 1160.
  child.SetOffsetMax({0, 0});
  child.SetOffsetMin({0, 0});
  child.SetAnchorMin({0, 0});
  child.SetAnchorMax({1, 1});
  Frames(1);
  EXPECT_NEAR(child.size().x, 600, 1e-3);
  EXPECT_NEAR(child.size().y, 400, 1e-3);
  ExpectRect(child.ScreenBounds(), {240, 760}, {840, 1160});
  // Offsets inset the corners.
  child.SetOffsetMin({10, 20});
  child.SetOffsetMax({-30, -40});
  // Read without another frame, so the setters must take effect at once. The lower corner moves in
  // to 240 + 10 and 760 + 20, the upper one to 840 - 30 and 1160 - 40.
  ExpectRect(child.ScreenBounds(), {250, 780}, {810, 1120});
  EXPECT_NEAR(child.offsetMin().x, 10, 1e-3);
  EXPECT_NEAR(child.offsetMax().y, -40, 1e-3);
}

TEST_F(UiFixture, PivotPlacesTheRectangleAroundThePosition) {
  auto& rect = Rect("Corner", nullptr, {100, 100}, {50, 20});
  // Pivot {0, 1} is the upper left corner, so the rectangle extends right and down from {100,
  // 100}. Scaling by 2 keeps that corner in place and the lower edge drops from 80 to 60.
  rect.pivot = {0, 1};
  ExpectRect(rect.ScreenBounds(), {100, 80}, {150, 100});
  rect.transform().SetLocalScale({2, 2, 1});
  ExpectRect(rect.ScreenBounds(), {100, 60}, {200, 100});
}

// Records what buttons call on it, in order. Methods without arguments are found through the table
// from Methods(), those taking an int through a separate registration, so a new method must go
// into the one that matches its signature.
class Receiver : public engine::Behaviour {
 public:
  std::vector<std::string> calls;
  void Ping() { calls.push_back("Ping"); }
  void Add(std::int32_t value) { calls.push_back("Add " + std::to_string(value)); }
  [[nodiscard]] const engine::MethodTable& Methods() const override {
    // Built at the first call and shared by all receivers; being static, it outlives the reference
    // returned here.
    static const engine::MethodTable table = engine::MethodTable::Of<Receiver>({{"Ping", &Receiver::Ping}});
    return table;
  }
  // The log message for an unknown method ends with this name.
  [[nodiscard]] std::string_view TypeName() const override { return "Receiver"; }
};
// The constant exists for its initializer, which registers Add during static initialization.
const bool kReceiverMethods = engine::ui::RegisterIntMethods<Receiver>({{"Add", &Receiver::Add}});

TEST_F(UiFixture, ButtonsFireOnATapInsideTheirRectangle) {
  auto& receiver = engine.world().CreateObject("Receiver").AddComponent<Receiver>();
  auto& ping = Rect("Ping", nullptr, {300, 300}, {200, 100}).object().AddComponent<engine::ui::Button>();
  ping.target = &receiver;
  ping.method = "Ping";
  auto& add = Rect("Add", nullptr, {800, 300}, {200, 100}).object().AddComponent<engine::ui::Button>();
  add.target = &receiver;
  add.method = "Add";
  // Selects the int form of the call, so argument 7 is recorded as "Add 7".
  add.hasArgument = true;
  add.argument = 7;
  int clicks = 0;
  ping.onClick.Subscribe(this, [&] { ++clicks; });
  Frames(1);

  Tap({300, 300});
  Tap({800, 340});
  // Ping ends at x 400 and Add begins at 700, so this tap meets neither.
  Tap({540, 300});  // between them
  EXPECT_EQ(receiver.calls, (std::vector<std::string>{"Ping", "Add 7"}));
  EXPECT_EQ(clicks, 1);

  // Pressed inside, released outside: no click. Pressed over frames: a click.
  engine.input().Press(0, {300, 300});
  Frames(1);
  engine.input().Release(0, {300, 600});
  Frames(1);
  engine.input().Press(1, {300, 300});
  Frames(2);
  engine.input().Release(1, {310, 290});
  Frames(1);
  // Only the second gesture adds a call. Pointer 1 stays down over two frames and is released at
  // {310, 290}, a little away but still inside; pointer 0 was released at y 600, above the upper
  // edge of 350.
  EXPECT_EQ(receiver.calls.size(), 3u);

  // Hidden or not interactable: nothing.
  ping.object().SetActive(false);
  Tap({300, 300});
  ping.object().SetActive(true);
  ping.interactable = false;
  Tap({300, 300});
  EXPECT_EQ(receiver.calls.size(), 3u);
}

TEST_F(UiFixture, TheTopmostButtonTakesTheTap) {
  auto& receiver = engine.world().CreateObject("Receiver").AddComponent<Receiver>();
  auto& below = Rect("Below", nullptr, {300, 300}, {400, 400}).object().AddComponent<engine::ui::Button>();
  // Created after Below under the same parent, so it lies on top. It covers 250 to 350, and the
  // tap at {150, 150} therefore reaches only Below, which covers 100 to 500.
  auto& above = Rect("Above", nullptr, {300, 300}, {100, 100}).object().AddComponent<engine::ui::Button>();
  int belowClicks = 0;
  int aboveClicks = 0;
  below.onClick.Subscribe(this, [&] { ++belowClicks; });
  above.onClick.Subscribe(&receiver, [&] { ++aboveClicks; });
  Frames(1);
  Tap({300, 300});
  Tap({150, 150});
  EXPECT_EQ(aboveClicks, 1);
  EXPECT_EQ(belowClicks, 1);
}

TEST_F(UiFixture, UnknownMethodsAreLoggedNotCalled) {
  engine::LogCapture log;
  auto& receiver = engine.world().CreateObject("Receiver").AddComponent<Receiver>();
  auto& button = Rect("Button", nullptr, {300, 300}, {200, 100}).object().AddComponent<engine::ui::Button>();
  button.target = &receiver;
  button.method = "Pong";
  // Makes the lookup go to the int methods, hence "taking an int" in the expected message.
  button.hasArgument = true;
  Frames(1);
  Tap({300, 300});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No method named \"Pong\" taking an int on Receiver"));
  // A missing receiver is a warning, an unknown method an error; neither stops the frame.
  button.target = nullptr;
  Tap({300, 300});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Button on \"Button\" has no receiver for \"Pong\""));
}

TEST_F(UiFixture, TriggersHearDownUpAndClickByKind) {
  auto& trigger = Rect("Trigger", nullptr, {300, 300}, {200, 100}).object().AddComponent<engine::UiEventTrigger>();
  std::vector<engine::UiEventKind> heard;
  for (auto kind :
       {engine::UiEventKind::PointerDown, engine::UiEventKind::PointerUp, engine::UiEventKind::PointerClick}) {
    trigger.triggers.push_back({kind, {}});
    // Subscribes on the stored entry, after push_back, and not on a temporary. The handler records
    // the kind carried by the event data, so an entry that heard a foreign kind would show up as
    // an extra element.
    trigger.triggers.back().callback.Subscribe(this,
                                               [&heard](engine::UiEventData& data) { heard.push_back(data.kind); });
  }
  Frames(1);
  Tap({300, 300});
  // The order holds even though press and release fall in the same frame.
  EXPECT_EQ(heard, (std::vector<engine::UiEventKind>{engine::UiEventKind::PointerDown, engine::UiEventKind::PointerUp,
                                                     engine::UiEventKind::PointerClick}));
}

TEST(ImageTest, FillAmountIsClampedAndASimpleImageIsWhole) {
  engine::ui::Image image;
  image.SetFillAmount(1.5f);
  EXPECT_FLOAT_EQ(image.fillAmount, 1);
  image.SetFillAmount(-1);
  EXPECT_FLOAT_EQ(image.fillAmount, 0);
  // The fill amount is 0 here, but it only counts once a fill method is chosen. With Radial360 the
  // visible share becomes that 0.
  EXPECT_FLOAT_EQ(image.VisibleShare(), 1);
  image.fillMethod = engine::ui::FillMethod::Radial360;
  EXPECT_FLOAT_EQ(image.VisibleShare(), 0);
}

class PictureTest : public EngineFixture {
 protected:
  void WritePng(const std::string& key, int width, int height) {
    testing_support::WriteTestPicture(content.root(), key, width, height, 255, 255);  // red
  }
  // A member of the derived class, so it is built after the engine and destroyed before it.
  testing_support::TempContent content;
};

TEST_F(PictureTest, LoadsByKeyKeepingTheSizeAndSharesThePicture) {
  // Unequal sides, so that swapping width and height would be noticed.
  WritePng("Pictures/Coin", 3, 2);
  const auto coin = engine::ui::Picture::Load("Pictures/Coin");
  EXPECT_EQ(coin.width(), 3);
  EXPECT_EQ(coin.height(), 2);
  EXPECT_TRUE(coin.data()->rgba.empty());  // headless: the size only
  EXPECT_EQ(engine::ui::Picture::Load("Pictures/Coin"), coin);
}

TEST_F(PictureTest, KeepsThePixelsWhenAsked) {
  WritePng("Pictures/Red", 2, 2);
  // Set before loading, because it decides what the load keeps.
  engine::ui::Picture::SetKeepPixels(true);
  const auto red = engine::ui::Picture::Load("Pictures/Red");
  // 2 x 2 pixels of 4 bytes each. ASSERT ends the test on a wrong size, before the lines below
  // index the bytes.
  ASSERT_EQ(red.data()->rgba.size(), 16u);
  EXPECT_EQ(red.data()->rgba[0], 255);
  EXPECT_EQ(red.data()->rgba[1], 0);
}

TEST_F(PictureTest, RefusesBadKeysMissingFilesAndOtherData) {
  content.Write("Pictures/NotPng", "{}");
  // Write adds ".json" to the key, so the file is renamed to get a ".png" that holds no picture.
  // The key then passes and the data itself must be refused.
  std::filesystem::rename(content.root() / "Pictures/NotPng.json", content.root() / "Pictures/NotPng.png");
  for (const char* key : {"../outside", "Pictures/Missing", "Pictures/NotPng", "/abs"}) {
    EXPECT_THROW((void)engine::ui::Picture::Load(key), engine::ContentError) << key;
  }
}

TEST_F(PictureTest, ContentBindsUiComponentsByName) {
  WritePng("Pictures/Coin", 4, 4);
  content.Write("Scenes/Ui", R"({"kind": "scene", "objects": [
    {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1080, 1920]}}], "children": [
      {"name": "Coin", "id": "coin", "position": [540, 960, 0], "components": [
        {"type": "RectPlacement", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [64, 64]}},
        {"type": "Image", "fields": {"sprite": "Pictures/Coin", "fillMethod": 1, "fillAmount": 0.25}},
        {"type": "Button", "fields": {"method": "Ping", "hasArgument": false, "argument": 0}},
        {"type": "UiEventTrigger"}]}]}]})");
  // The scene is built but not opened in the world. The test keeps it, and the pointers below are
  // valid as long as it does.
  auto scene = engine::AssetStreaming::Current().BuildSceneNow("Scenes/Ui");
  const engine::Object* coin = scene->Find("Coin");
  ASSERT_NE(coin, nullptr);
  const auto* image = coin->GetComponent<engine::ui::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->sprite.width(), 4);
  // The content gives the fill method as the number 1, which must arrive as Horizontal.
  EXPECT_EQ(image->fillMethod, engine::ui::FillMethod::Horizontal);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
  EXPECT_EQ(coin->GetComponent<engine::ui::Button>()->method, "Ping");

  content.Write("Scenes/BadPicture", R"({"kind": "scene", "objects": [
    {"name": "Coin", "components": [{"type": "Image", "fields": {"sprite": "Pictures/Nope"}}]}]})");
  try {
    (void)engine::AssetStreaming::Current().BuildSceneNow("Scenes/BadPicture");
    // Without this, a build that went through would leave the test passing with nothing checked.
    ADD_FAILURE() << "a missing picture was accepted";
  } catch (const engine::ContentError& e) {
    // The message must name the file with its extension, not just the key.
    EXPECT_NE(std::string(e.what()).find("Pictures/Nope.png"), std::string::npos) << e.what();
  }
}

}  // namespace
