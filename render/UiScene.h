#pragma once
// The interface of one frame, read from the world's canvases in drawing order (each
// canvas's tree depth first, parents before children): images as triangles with
// their picture, fill and tint, sliders as a green fill from the left (over their
// image, in its picture, or in a groove of their own), texts with their box. Positions are
// screen pixels, origin bottom left. Needs no graphics context.
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "render/MeshData.h"

namespace engine {
class World;
namespace ui {
struct PictureData;
}
}  // namespace engine

namespace render {

struct UiVertex {
  Vec2 position{0.0f};
  Vec2 uv{0.0f};  // v down: 0 at the picture's top row; for a drawn shape the point relative to its centre
  Vec4 color{1.0f};
  Vec4 shape{0.0f};    // drawn shapes: half width, half height, corner radius, outline width (screen pixels)
  Vec4 outline{0.0f};  // the outline's colour
  Vec2 style{0.0f};    // the shape's kind (engine::ui::ImageShape), the edge's softness (screen pixels)
};

struct UiShape {
  std::vector<UiVertex> triangles;                   // three per triangle
  const engine::ui::PictureData* picture = nullptr;  // null: plain colour
  bool drawn = false;                                // a shape the renderer draws (no picture)
};

struct UiText {
  std::string text;
  engine::Color color;
  float pixelSize = 36;     // the em height on the screen
  float minPixelSize = 18;  // the smallest it shrinks to when it does not fit its box
  Vec2 boxMin{0.0f};
  Vec2 boxMax{0.0f};
  engine::Color outlineColor{0, 0, 0, 0.35f};
  float outlineWidth = 0.065f;  // a share of the em height
  engine::Color shadowColor{0, 0, 0, 0};
  Vec2 shadowOffset{0.0f};  // screen pixels
};

struct UiItem {
  enum class Kind { Shape, Text } kind = Kind::Shape;
  UiShape shape;
  UiText text;
};

std::vector<UiItem> CollectUi(const engine::World& world);

// The triangles of an image's rectangle (corners bottom-left, bottom-right, top-right,
// top-left) for its fill method, origin, direction and amount.
struct ImageFill {
  int method = 0;  // engine::ui::FillMethod
  int origin = 0;
  bool clockwise = true;
  float amount = 1;
};
std::vector<UiVertex> FillTriangles(const Vec2 corners[4], const ImageFill& fill, Vec4 color);

// The fill amount drawn: none when empty, else at least `minimum`.
float ShownFill(float amount, float minimum);

}  // namespace render
