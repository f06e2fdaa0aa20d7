/*
 * Turns the world's canvases into a flat list of draw items, whose order is the drawing order.
 * CollectUi walks each top-level canvas through Visit, which places an object's rectangle on the
 * screen and appends its image, then its slider, then its text, before going on to the children.
 * Pictures and drawn shapes both get their geometry from FillTriangles, but drawn shapes pass
 * through AddDrawnShape, which rewrites the texture coordinates as distances from the centre.
 * Later items cover earlier ones, so the order of the appends matters.
 */
#include "render/UiScene.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace render {

namespace {

constexpr float kPi = 3.14159265358979f;
// A slider's fill: the money green.
const Vec4 kSliderFill(0x3C / 255.0f, 0xCB / 255.0f, 0x5A / 255.0f, 1.0f);

Vec4 ToVec4(const engine::Color& c) { return {c.r, c.g, c.b, c.a}; }

// A point of the rectangle at fractions (s, t) of its width and height.
struct Quad {
  // FillTriangles and the slider insets rely on this order, because At reads corners 0 to 1 as the
  // bottom edge and 3 to 2 as the top edge.
  Vec2 corner[4];  // bottom-left, bottom-right, top-right, top-left
  [[nodiscard]] Vec2 At(float s, float t) const {
    const Vec2 bottom = corner[0] + (corner[1] - corner[0]) * s;
    const Vec2 top = corner[3] + (corner[2] - corner[3]) * s;
    return bottom + (top - bottom) * t;
  }
};

// The position uses t upwards while the texture coordinate runs downwards, hence 1 - st.y.
void Push(std::vector<UiVertex>& out, const Quad& q, Vec2 st, Vec4 color) {
  out.push_back({q.At(st.x, st.y), Vec2(st.x, 1.0f - st.y), color});
}

void PushRect(std::vector<UiVertex>& out, const Quad& q, Vec2 lo, Vec2 hi, Vec4 color) {
  Push(out, q, lo, color);
  Push(out, q, {hi.x, lo.y}, color);
  Push(out, q, hi, color);
  Push(out, q, lo, color);
  Push(out, q, hi, color);
  Push(out, q, {lo.x, hi.y}, color);
}

// The corners of a rectangle through its object's world placement.
Quad CornersOf(const engine::ui::RectPlacement& rect) {
  // The corners are taken relative to the pivot: a 100 by 40 rectangle with its pivot at (0.5,
  // 0.5) runs from (-50, -20) to (50, 20) before the transform.
  const Vec2 size = rect.size();
  const Vec2 lo = -rect.pivot * size;
  const Vec2 hi = (Vec2(1.0f) - rect.pivot) * size;
  const engine::Mat4 m = rect.transform().localToWorld();
  const auto to = [&m](Vec2 p) { return Vec2(m * Vec4(p.x, p.y, 0.0f, 1.0f)); };
  return {{to(lo), to({hi.x, lo.y}), to(hi), to({lo.x, hi.y})}};
}

// A shape the renderer draws, with its drop shadow: the rectangle grown by a pixel
// (so the edge is smoothed inside it), each vertex told where it lies relative to the
// shape's centre.
struct ShapeStyle {
  engine::ui::ImageShape shape = engine::ui::ImageShape::RoundedRect;
  engine::Color color;
  float cornerRadius = 0;
  float outlineWidth = 0;
  engine::Color outlineColor;
  engine::Color shadowColor;
  Vec2 shadowOffset{0.0f};
  float shadowSoftness = 0;
};

ShapeStyle StyleOf(const engine::ui::Image& image) {
  return {image.shape,        image.color,       image.cornerRadius, image.outlineWidth,
          image.outlineColor, image.shadowColor, image.shadowOffset, image.shadowSoftness};
}

// Measures the quad on the screen, then appends up to two items through the same lambda: the
// shadow first, so it lies underneath, and the shape over it. Both carry the ungrown half size in
// their vertices, so the outline of the shape stays put however far the quad is grown.
void AddDrawnShape(const ShapeStyle& image, Vec2 size, const Quad& quad, const ImageFill& fill,
                   std::vector<UiItem>& out) {
  const Vec2 across = quad.corner[1] - quad.corner[0];
  const Vec2 up = quad.corner[3] - quad.corner[0];
  const Vec2 half(glm::length(across) * 0.5f, glm::length(up) * 0.5f);
  // Anything under half a pixel wide or high is dropped, which also keeps the divisions for ax and
  // ay away from zero.
  if (half.x < 0.25f || half.y < 0.25f) return;
  // Radius, outline and shadow are given in the rectangle's own units; a 100 wide rectangle shown
  // 200 pixels wide gives k = 2 and doubles them.
  const float k = size.x > 0 ? 2 * half.x / size.x : 1.0f;  // screen pixels per reference pixel
  const Vec2 ax = across / (2 * half.x);
  const Vec2 ay = up / (2 * half.y);
  const Vec4 params(half.x, half.y, std::max(0.0f, image.cornerRadius) * k, std::max(0.0f, image.outlineWidth) * k);
  const float kind = static_cast<float>(image.shape);
  const auto add = [&](Vec2 offset, float grow, float softness, Vec4 color, Vec4 outline) {
    // Each corner moves outwards along both of the rectangle's own axes, so a rotated quad grows
    // evenly too.
    const Quad q{{quad.corner[0] + offset - (ax + ay) * grow, quad.corner[1] + offset + (ax - ay) * grow,
                  quad.corner[2] + offset + (ax + ay) * grow, quad.corner[3] + offset + (ay - ax) * grow}};
    UiItem item;
    item.shape.drawn = true;
    item.shape.triangles = FillTriangles(q.corner, fill, color);
    for (UiVertex& v : item.shape.triangles) {
      // Turns the 0 to 1 coordinates into pixels from the centre, y up again. With half.x 50 and
      // grow 1 the left vertex gets -51, so the shape's edge at -50 lies one pixel inside the
      // quad.
      v.uv = Vec2((v.uv.x - 0.5f) * 2 * (half.x + grow), (0.5f - v.uv.y) * 2 * (half.y + grow));
      v.shape = params;
      v.outline = outline;
      v.style = Vec2(kind, softness);
    }
    if (!item.shape.triangles.empty()) out.push_back(std::move(item));
  };
  const Vec4 color = ToVec4(image.color);
  if (image.shadowColor.a > 0) {
    const float softness = std::max(0.0f, image.shadowSoftness) * k;
    Vec4 shadow = ToVec4(image.shadowColor);
    // The shadow and the outline fade together with the image's own alpha.
    shadow.a *= color.a;
    // The quad must reach past the soft rim, so it grows by the softness plus the one pixel the
    // shape itself gets.
    add(image.shadowOffset * k, softness + 1, softness, shadow, shadow);
  }
  Vec4 outline = ToVec4(image.outlineColor);
  outline.a *= color.a;
  add(Vec2(0.0f), 1.0f, 0.0f, color, outline);
}

void Visit(const engine::Transform& node, std::vector<UiItem>& out) {
  const engine::Object& object = node.object();
  // Returning here leaves out the whole subtree, whereas an object that merely has no rectangle
  // still has its children visited.
  if (!object.activeSelf() || !object.IsAlive()) return;
  if (const auto* rect = object.GetComponent<engine::ui::RectPlacement>()) {
    const Quad quad = CornersOf(*rect);
    const auto* image = object.GetComponent<engine::ui::Image>();
    if (image && image->color.a > 0) {
      const ImageFill fill{static_cast<int>(image->fillMethod), image->fillOrigin, image->fillClockwise,
                           ShownFill(image->fillAmount, image->fillMinimum)};
      if (image->shape != engine::ui::ImageShape::Picture) {
        AddDrawnShape(StyleOf(*image), rect->size(), quad, fill, out);
      } else {
        UiItem item;
        item.shape.picture = image->sprite.data();
        item.shape.triangles = FillTriangles(quad.corner, fill, ToVec4(image->color));
        if (!item.shape.triangles.empty()) out.push_back(std::move(item));
      }
    }
    if (const auto* slider = object.GetComponent<engine::ui::Slider>()) {
      const float v = std::clamp(slider->value, 0.0f, 1.0f);
      UiItem item;
      if (image && image->shape != engine::ui::ImageShape::Picture) {
        // A drawn bar: the fill is the same shape a little inside it, without outline or shadow.
        ShapeStyle style = StyleOf(*image);
        style.color = {kSliderFill.r, kSliderFill.g, kSliderFill.b, kSliderFill.a};
        style.shadowColor = engine::Color::Clear();
        style.outlineWidth = 0;
        const Vec2 size = rect->size();
        // The inset clears the outline and is at least 14 percent of the shorter side: a 200 by 30
        // bar with outline 2 gets 4.2, so k is (0.021, 0.14).
        const float inset = std::max(image->outlineWidth, std::min(size.x, size.y) * 0.14f);
        const Vec2 k(inset / std::max(size.x, 1.0f), inset / std::max(size.y, 1.0f));
        // Taking the inset off the radius keeps the inner corners concentric with the bar's:
        // radius 15 and inset 4.2 give 10.8.
        style.cornerRadius = std::max(0.0f, image->cornerRadius - inset);
        const Quad inner{{quad.At(k.x, k.y), quad.At(1 - k.x, k.y), quad.At(1 - k.x, 1 - k.y), quad.At(k.x, 1 - k.y)}};
        // Method 1 with origin 0 fills from the left. The shape goes straight to out, so the local
        // item stays empty and is not pushed below.
        if (v > 0) AddDrawnShape(style, size - 2.0f * inset, inner, {1, 0, true, v}, out);
      } else if (image) {
        // The fill over the slider's own picture: the same picture, tinted, a little
        // inside it, filled from the left.
        item.shape.picture = image->sprite.data();
        const Quad inset{{quad.At(0.02f, 0.16f), quad.At(0.98f, 0.16f), quad.At(0.98f, 0.84f), quad.At(0.02f, 0.84f)}};
        item.shape.triangles = FillTriangles(inset.corner, {1, 0, true, v}, kSliderFill);
      } else {
        // A bar of its own: a dark groove and the fill from the left.
        PushRect(item.shape.triangles, quad, Vec2(0.0f), Vec2(1.0f), Vec4(0, 0, 0, 0.35f));
        // Both rectangles share one item, so the fill has to be added after the groove to cover
        // it.
        if (v > 0) PushRect(item.shape.triangles, quad, Vec2(0.0f), Vec2(v, 1.0f), kSliderFill);
      }
      if (!item.shape.triangles.empty()) out.push_back(std::move(item));
    }
    if (const auto* text = object.GetComponent<engine::ui::Text>(); text && !text->text.empty() && text->color.a > 0) {
      const Vec3 scale = node.lossyScale();
      UiItem item;
      item.kind = UiItem::Kind::Text;
      item.text.text = text->text;
      item.text.color = text->color;
      // Text is laid out in screen pixels, so the font size is multiplied by the vertical scale;
      // abs keeps it positive on a mirrored object.
      item.text.pixelSize = text->fontSize * std::abs(scale.y);
      // Without a minimum of its own, a text may shrink to half its font size.
      item.text.minPixelSize = (text->minFontSize > 0 ? text->minFontSize : text->fontSize * 0.5f) * std::abs(scale.y);
      item.text.outlineColor = text->outlineColor;
      // Left unscaled, because it is a share of the em height and grows with it.
      item.text.outlineWidth = text->outlineWidth;
      item.text.shadowColor = text->shadowColor;
      item.text.shadowOffset = text->shadowOffset * Vec2(std::abs(scale.x), std::abs(scale.y));
      // The layout box is axis-aligned, so a rotated rectangle gives the box around its four
      // corners.
      item.text.boxMin = glm::min(glm::min(quad.corner[0], quad.corner[1]), glm::min(quad.corner[2], quad.corner[3]));
      item.text.boxMax = glm::max(glm::max(quad.corner[0], quad.corner[1]), glm::max(quad.corner[2], quad.corner[3]));
      if (item.text.pixelSize > 0.5f) out.push_back(std::move(item));
    }
  }
  for (const engine::Transform* child : node.children()) Visit(*child, out);
}

}  // namespace

// Keeps a barely started fill visible: 0.01 with a minimum of 0.1 shows 0.1, while exactly 0 still
// shows nothing.
float ShownFill(float amount, float minimum) {
  const float a = std::clamp(amount, 0.0f, 1.0f);
  return a > 0 ? std::max(a, std::clamp(minimum, 0.0f, 1.0f)) : 0.0f;
}

// Cuts the rectangle in fractions of its sides and lets Quad place the points, so texture
// coordinates are cropped with the shape instead of squeezed. An amount of 0 gives an empty list
// for methods 1 to 3; other methods ignore the amount and fill the whole rectangle.
std::vector<UiVertex> FillTriangles(const Vec2 corners[4], const ImageFill& fill, Vec4 color) {
  std::vector<UiVertex> out;
  const Quad q{{corners[0], corners[1], corners[2], corners[3]}};
  const float amount = std::clamp(fill.amount, 0.0f, 1.0f);
  switch (fill.method) {
    case 1:  // horizontal: from the left (origin 0) or the right (1)
      if (amount <= 0) return out;
      if (fill.origin == 1) {
        PushRect(out, q, {1.0f - amount, 0.0f}, Vec2(1.0f), color);
      } else {
        PushRect(out, q, Vec2(0.0f), {amount, 1.0f}, color);
      }
      return out;
    case 2:  // vertical: from the bottom (0) or the top (1)
      if (amount <= 0) return out;
      if (fill.origin == 1) {
        PushRect(out, q, {0.0f, 1.0f - amount}, Vec2(1.0f), color);
      } else {
        PushRect(out, q, Vec2(0.0f), {1.0f, amount}, color);
      }
      return out;
    case 3: {  // radial: a sweep from the origin's edge around the centre
      if (amount <= 0) return out;
      // Start angles (from the centre, counter-clockwise from +x): bottom, right, top, left.
      static constexpr float kStart[4] = {-kPi / 2, 0, kPi / 2, kPi};
      const float start = kStart[std::clamp(fill.origin, 0, 3)];
      // Angles grow counter-clockwise, so a clockwise sweep is negative: a quarter from the top
      // runs from 90 degrees down to 0.
      const float sweep = 2 * kPi * amount * (fill.clockwise ? -1.0f : 1.0f);
      // One triangle per 5.6 degrees or less: an amount of 0.25 gives 16. A full sweep has 64, and
      // its steps fall exactly on the four corners.
      const int steps = std::max(2, static_cast<int>(std::ceil(64 * amount)));
      // A point on the rectangle's edge in the direction of angle a, as fractions.
      const auto edge = [](float a) {
        const Vec2 d(std::cos(a), std::sin(a));
        // Scales the direction until its larger part is 0.5, which puts the point on the border: 0
        // degrees gives (1, 0.5) and 45 degrees the corner (1, 1).
        const float k = 0.5f / std::max(std::abs(d.x), std::abs(d.y));
        return Vec2(0.5f) + d * k;
      };
      for (int i = 0; i < steps; ++i) {
        const float a0 = start + sweep * static_cast<float>(i) / static_cast<float>(steps);
        const float a1 = start + sweep * static_cast<float>(i + 1) / static_cast<float>(steps);
        Push(out, q, Vec2(0.5f), color);
        Push(out, q, edge(a0), color);
        Push(out, q, edge(a1), color);
      }
      return out;
    }
    default: PushRect(out, q, Vec2(0.0f), Vec2(1.0f), color); return out;
  }
}

std::vector<UiItem> CollectUi(const engine::World& world) {
  std::vector<UiItem> items;
  for (const engine::ui::Canvas* canvas : engine::ui::TopLevelCanvases(world)) Visit(canvas->transform(), items);
  return items;
}

}  // namespace render
