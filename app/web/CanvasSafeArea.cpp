#include "app/web/CanvasSafeArea.h"

#include <algorithm>

namespace ledgerdash {

namespace {

// How far a band `inset` deep reaches past `gap` (the canvas's distance from that edge
// of the window), at most the canvas's own `side`.
float Reach(double inset, double gap, double side, double pixelsPerCss) {
  return static_cast<float>(std::clamp(inset - gap, 0.0, std::max(0.0, side)) * pixelsPerCss);
}

}  // namespace

engine::ScreenInsets CanvasSafeArea(const engine::ScreenInsets& windowInsets, double windowWidth, double windowHeight,
                                    const PageRect& canvas, double pixelsPerCss) {
  const double right = windowWidth - (canvas.left + canvas.width);
  const double bottom = windowHeight - (canvas.top + canvas.height);
  return {.left = Reach(windowInsets.left, canvas.left, canvas.width, pixelsPerCss),
          .right = Reach(windowInsets.right, right, canvas.width, pixelsPerCss),
          .top = Reach(windowInsets.top, canvas.top, canvas.height, pixelsPerCss),
          .bottom = Reach(windowInsets.bottom, bottom, canvas.height, pixelsPerCss)};
}

}  // namespace ledgerdash
