// The window's safe-area insets reach the canvas only where the canvas meets them: a
// canvas filling the window keeps clear of all of them, a centred column far from a
// landscape phone's notch of none.
#include <gtest/gtest.h>

#include "app/web/CanvasSafeArea.h"

namespace {

using ledgerdash::CanvasSafeArea;
using ledgerdash::PageRect;

// One layout of window and canvas with the insets expected for it. The input is in CSS pixels and
// the result in canvas pixels, so expected values are already multiplied by `pixelsPerCss`.
struct Case {
  const char* name;
  engine::ScreenInsets window;  // CSS pixels
  double windowWidth, windowHeight;
  // Left, top, width and height within the window: the centred column starts at (844 - 219) / 2 =
  // 312.5.
  PageRect canvas;
  double pixelsPerCss;
  engine::ScreenInsets expected;  // canvas pixels
};

// Each side's inset shrinks by the gap between the window's edge and the canvas, is never below 0
// nor deeper than the canvas, and is then scaled. Left: 47 - 20 = 27 CSS pixels, times 2 is 54.
// Right: the canvas ends at 380 of 400, so again 47 - 20 gives 54. A top inset of 40 above a
// canvas that starts at 100 gives 0, and 47 over a canvas 30 wide gives 30.
TEST(CanvasSafeAreaTest, InsetsApplyAsFarAsTheCanvasReachesIntoThem) {
  const Case cases[] = {
      {"a landscape phone's whole window",
       {.left = 47, .right = 47, .top = 0, .bottom = 21},
       844,
       390,
       {0, 0, 844, 390},
       3,
       {.left = 141, .right = 141, .top = 0, .bottom = 63}},
      {"a portrait phone's whole window",
       {.left = 0, .right = 0, .top = 47, .bottom = 34},
       390,
       844,
       {0, 0, 390, 844},
       3,
       {.left = 0, .right = 0, .top = 141, .bottom = 102}},
      {"a centred column far from the side insets",
       {.left = 47, .right = 47, .top = 0, .bottom = 21},
       844,
       390,
       {312.5, 0, 219, 390},
       3,
       {.left = 0, .right = 0, .top = 0, .bottom = 63}},
      {"a column reaching partly into the left inset",
       {.left = 47, .right = 0, .top = 0, .bottom = 0},
       400,
       300,
       {20, 0, 360, 300},
       2,
       {.left = 54, .right = 0, .top = 0, .bottom = 0}},
      {"a column reaching partly into the right inset",
       {.left = 0, .right = 47, .top = 0, .bottom = 0},
       400,
       300,
       {20, 0, 360, 300},
       2,
       {.left = 0, .right = 54, .top = 0, .bottom = 0}},
      {"an inset deeper than the canvas is wide",
       {.left = 47, .right = 0, .top = 0, .bottom = 0},
       400,
       300,
       {0, 0, 30, 300},
       1,
       {.left = 30, .right = 0, .top = 0, .bottom = 0}},
      {"a canvas below the top inset",
       {.left = 0, .right = 0, .top = 40, .bottom = 0},
       400,
       800,
       {0, 100, 400, 700},
       1,
       {.left = 0, .right = 0, .top = 0, .bottom = 0}},
      {"no insets", {}, 844, 390, {0, 0, 844, 390}, 3, {}},
  };
  for (const Case& c : cases) {
    // Puts the case's name into each failure of the four checks below.
    SCOPED_TRACE(c.name);
    const engine::ScreenInsets got = CanvasSafeArea(c.window, c.windowWidth, c.windowHeight, c.canvas, c.pixelsPerCss);
    // Compared with a small tolerance, since the scaled values are floating point.
    EXPECT_FLOAT_EQ(got.left, c.expected.left);
    EXPECT_FLOAT_EQ(got.right, c.expected.right);
    EXPECT_FLOAT_EQ(got.top, c.expected.top);
    EXPECT_FLOAT_EQ(got.bottom, c.expected.bottom);
  }
}

}  // namespace
