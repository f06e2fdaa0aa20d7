#pragma once
// UI model: the placement rectangle of an interface object. The object's transform
// holds the rectangle's pivot point (in the parent's units; under a canvas the world
// position is in screen pixels). The anchors say which part of the parent rectangle
// the rectangle follows, `sizeDelta` how much larger than that part it is.
//
//   size          = parentSize * (anchorMax - anchorMin) + sizeDelta
//   offsetMin/Max = the lower-left and upper-right corners relative to the anchors
//
// Setting offsets or anchors moves the transform the way layout tools do: offsets
// keep the other corner, anchors keep the position relative to the anchors.
#include <string_view>

#include "engine/base/MathUtil.h"
#include "engine/scene/Object.h"

namespace engine::ui {

// An axis-aligned rectangle in screen pixels (origin bottom left, y up).
struct ScreenRect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};
  [[nodiscard]] Vec2 size() const { return max - min; }
  [[nodiscard]] Vec2 center() const { return (min + max) * 0.5f; }
  [[nodiscard]] bool Contains(Vec2 point) const {
    return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
  }
};

class RectPlacement : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100.0f, 100.0f};

  // The size in the parent's units.
  [[nodiscard]] Vec2 size() const;
  // The size of the rectangle this one is anchored in: the nearest ancestor with a
  // placement rectangle or a canvas, else the screen.
  [[nodiscard]] Vec2 ParentSize() const;

  // The position of the pivot relative to the anchors' reference point.
  [[nodiscard]] Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 position);
  [[nodiscard]] Vec2 offsetMin() const { return anchoredPosition() - sizeDelta * pivot; }
  [[nodiscard]] Vec2 offsetMax() const { return anchoredPosition() + sizeDelta * (Vec2(1.0f) - pivot); }
  void SetOffsetMin(Vec2 value);
  void SetOffsetMax(Vec2 value);
  void SetAnchorMin(Vec2 value);
  void SetAnchorMax(Vec2 value);
  void SetSizeWithCurrentAnchors(Vec2 size);

  // The rectangle on the screen: its four corners through the object's world
  // placement (scale and rotation included), as an axis-aligned box.
  [[nodiscard]] ScreenRect ScreenBounds() const;

  // Where the anchors put the pivot in the parent's local space, for a parent of
  // `parentSize` whose own pivot is `parentPivot`.
  [[nodiscard]] Vec2 AnchorReference(Vec2 parentSize, Vec2 parentPivot) const;
  // The pivot of the rectangle this one is anchored in.
  [[nodiscard]] Vec2 ParentPivot() const;

  [[nodiscard]] std::string_view TypeName() const override { return "RectPlacement"; }
};

}  // namespace engine::ui
