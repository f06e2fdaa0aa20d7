/*
 * Turns the open canvases into a flat list of what is shown, and that list into JSON. The walk
 * starts at each top-level canvas and goes down the transform tree depth first, so a parent stands
 * in the list before its children. It reads the components as they are at the time of the call and
 * changes nothing in the world.
 */
#include "app/headless/UiReport.h"

#include "engine/Engine.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace ledgerdash {

namespace {

// The node passed in is not itself tested or reported, only what is below it. An inactive or dead
// child is skipped with its whole branch; one without a RectPlacement is not reported, but its
// children are still visited.
void Visit(const engine::Transform& node, const std::string& path, std::vector<UiElement>& out) {
  for (const engine::Transform* child : node.children()) {
    const engine::Object& object = child->object();
    if (!object.activeSelf() || !object.IsAlive()) continue;
    const std::string here = path + "/" + object.name();
    if (const auto* rect = object.GetComponent<engine::ui::RectPlacement>()) {
      const auto* image = object.GetComponent<engine::ui::Image>();
      const auto* text = object.GetComponent<engine::ui::Text>();
      const char* kind = nullptr;
      // One object gives at most one element: a Button that also has an Image counts as a button,
      // even when the image is fully transparent.
      if (object.GetComponent<engine::ui::Button>()) kind = "button";
      else if (image && image->color.a > 0 && image->VisibleShare() > 0) kind = "image";
      else if (text && !text->text.empty() && text->color.a > 0) kind = "text";
      const engine::ui::ScreenRect bounds = rect->ScreenBounds();
      const engine::Vec2 size = bounds.size();
      if (kind && size.x > 0.5f && size.y > 0.5f) {
        out.push_back({here, kind, bounds, std::string_view(kind) == "text" ? text->text : std::string()});
      }
    }
    Visit(*child, here, out);
  }
}

}  // namespace

std::vector<UiElement> ShownUiElements(const engine::World& world) {
  std::vector<UiElement> out;
  for (const engine::ui::Canvas* canvas : engine::ui::TopLevelCanvases(world)) {
    Visit(canvas->transform(), canvas->object().name(), out);
  }
  return out;
}

engine::Json UiReportJson(const engine::World& world, int width, int height) {
  engine::Json elements = engine::Json::array();
  for (const UiElement& e : ShownUiElements(world)) {
    engine::Json element{
        {"path", e.path}, {"kind", e.kind}, {"rect", {e.rect.min.x, e.rect.min.y, e.rect.max.x, e.rect.max.y}}};
    if (e.kind == "text") element["text"] = e.text;
    elements.push_back(std::move(element));
  }
  const engine::ScreenInsets& safe = world.engine().safeArea();
  return {{"screen", {width, height}},
          {"safeArea", {safe.left, safe.top, safe.right, safe.bottom}},
          {"elements", std::move(elements)}};
}

}  // namespace ledgerdash
