#pragma once
// The interface as a player sees it, as data: every shown element of the open
// scenes' canvases that draws something or takes taps, with its rectangle on the
// screen. Layout tests and the web page's probe read it.
#include <string>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/ui/RectPlacement.h"

namespace engine {
class World;
}

namespace ledgerdash {

struct UiElement {
  std::string path;  // object names from the canvas down, joined by '/'
  std::string kind;  // "image", "text" or "button"
  engine::ui::ScreenRect rect;
  std::string text;  // what a "text" element reads
};

std::vector<UiElement> ShownUiElements(const engine::World& world);

// {"screen": [w, h], "safeArea": [left, top, right, bottom], "elements": [{"path", "kind", "rect": [x0, y0, x1, y1]}]}
engine::Json UiReportJson(const engine::World& world, int width, int height);

}  // namespace ledgerdash
