/*
 * Computes where an anchored rectangle lies and how large it is, and moves its transform when
 * offsets or anchors change. Only anchors, pivot and size delta are stored; sizes and positions
 * are worked out on each call from the nearest canvas or rectangle above, up to the screen if
 * there is none. The setters therefore read the old position before they change a field it depends
 * on, then write the new one through SetAnchoredPosition.
 */
#include "engine/ui/RectPlacement.h"

#include <algorithm>

#include "engine/run/RunContext.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

namespace {

// The nearest ancestor that lays out its children: a canvas or a rectangle.
struct LayoutParent {
  // At most one of the two is set; both null means the screen is the parent.
  const Canvas* canvas = nullptr;
  const RectPlacement* rect = nullptr;
};

LayoutParent FindLayoutParent(const Transform& transform) {
  for (const Transform* t = transform.parent(); t; t = t->parent()) {
    // The canvas is tested first, so it wins on an object that has both. Ancestors with neither
    // are passed over.
    if (const auto* canvas = t->object().GetComponent<Canvas>()) return {canvas, nullptr};
    if (const auto* rect = t->object().GetComponent<RectPlacement>()) return {nullptr, rect};
  }
  return {};
}

}  // namespace

Vec2 RectPlacement::ParentSize() const {
  const LayoutParent parent = FindLayoutParent(transform());
  if (parent.canvas) return parent.canvas->size();
  // This recurses: the parent's size() asks for its own parent's size in turn.
  if (parent.rect) return parent.rect->size();
  const Screen& screen = object().world().context().screen();
  return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

Vec2 RectPlacement::ParentPivot() const {
  const LayoutParent parent = FindLayoutParent(transform());
  if (parent.rect) return parent.rect->pivot;
  return Vec2(0.0f);  // a canvas and the screen start at the bottom left
}

// With a parent 1080 wide, anchors 0 to 1 and a size delta of -40, the width is 1080 * 1 - 40 =
// 1040.
Vec2 RectPlacement::size() const { return ParentSize() * (anchorMax - anchorMin) + sizeDelta; }

// Works in coordinates whose origin is the parent's pivot. For a parent 200 wide with pivot 0.5,
// the left edge is -100; anchors 0 and 1 lie at -100 and 100, and an own pivot of 0.25 gives -100
// + 200 * 0.25 = -50.
Vec2 RectPlacement::AnchorReference(Vec2 parentSize, Vec2 parentPivot) const {
  const Vec2 parentMin = -parentPivot * parentSize;
  const Vec2 lowerAnchor = parentMin + anchorMin * parentSize;
  const Vec2 upperAnchor = parentMin + anchorMax * parentSize;
  return lowerAnchor + (upperAnchor - lowerAnchor) * pivot;
}

Vec2 RectPlacement::anchoredPosition() const {
  const Vec3 local = transform().localPosition();
  return Vec2(local.x, local.y) - AnchorReference(ParentSize(), ParentPivot());
}

void RectPlacement::SetAnchoredPosition(Vec2 position) {
  const Vec2 reference = AnchorReference(ParentSize(), ParentPivot());
  const Vec3 local = transform().localPosition();
  transform().SetLocalPosition({reference.x + position.x, reference.y + position.y, local.z});
}

void RectPlacement::SetOffsetMin(Vec2 value) {
  const Vec2 offset = value - offsetMin();
  const Vec2 position = anchoredPosition();
  sizeDelta -= offset;
  // Keeps the upper corner still: with pivot 0.5, raising the minimum by 10 shrinks the size by 10
  // and moves the pivot by 5, so the maximum changes by 5 - 5 = 0.
  SetAnchoredPosition(position + offset * (Vec2(1.0f) - pivot));
}

void RectPlacement::SetOffsetMax(Vec2 value) {
  const Vec2 offset = value - offsetMax();
  const Vec2 position = anchoredPosition();
  sizeDelta += offset;
  SetAnchoredPosition(position + offset * pivot);
}

void RectPlacement::SetAnchorMin(Vec2 value) {
  const Vec2 position = anchoredPosition();
  // The size delta stays, so the size changes along with the distance between the anchors.
  anchorMin = value;
  SetAnchoredPosition(position);
}

void RectPlacement::SetAnchorMax(Vec2 value) {
  const Vec2 position = anchoredPosition();
  anchorMax = value;
  SetAnchoredPosition(position);
}

void RectPlacement::SetSizeWithCurrentAnchors(Vec2 wanted) {
  // Solves size() for the delta. The transform is not moved, so the rectangle grows or shrinks
  // around its pivot.
  sizeDelta = wanted - ParentSize() * (anchorMax - anchorMin);
}

ScreenRect RectPlacement::ScreenBounds() const {
  const Vec2 extent = size();
  const Vec2 low = -pivot * extent;
  const Vec2 high = low + extent;
  const Mat4 toWorld = transform().localToWorld();
  // Starts inside out, so the first corner replaces both bounds. All four corners are needed
  // because under rotation any of them may be the outermost.
  ScreenRect rect{Vec2(1e30f), Vec2(-1e30f)};
  for (const Vec2& corner : {low, Vec2(high.x, low.y), high, Vec2(low.x, high.y)}) {
    const Vec4 world = toWorld * Vec4(corner.x, corner.y, 0.0f, 1.0f);
    rect.min = glm::min(rect.min, Vec2(world.x, world.y));
    rect.max = glm::max(rect.max, Vec2(world.x, world.y));
  }
  return rect;
}

}  // namespace engine::ui
