#pragma once
// The page's safe area as the canvas sees it. The browser gives the window's insets
// (env(safe-area-inset-*): what a notch, rounded corners and the home indicator cover)
// as bands along the window's edges; the canvas keeps clear of a band only as far as
// it reaches into it. A canvas that fills the window takes the insets whole; a column
// in the middle of a landscape window, far from the notch, takes none of them.
#include "engine/device/Screen.h"

namespace ledgerdash {

// A rectangle on the page in CSS pixels, from the window's top left.
struct PageRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// The canvas's insets in its own pixels (`pixelsPerCss` canvas pixels to a CSS pixel),
// from the window's insets in CSS pixels, the window's size and where the canvas lies.
engine::ScreenInsets CanvasSafeArea(const engine::ScreenInsets& windowInsets, double windowWidth, double windowHeight,
                                    const PageRect& canvas, double pixelsPerCss);

}  // namespace ledgerdash
