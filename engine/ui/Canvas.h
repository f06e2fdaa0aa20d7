#pragma once
// UI model: a screen-space canvas. Its children are laid out in pixels of a
// reference resolution (portrait 1080x1920 by default); the canvas scales them to
// the screen: the canvas object's transform becomes a uniform scale from the
// bottom-left corner, so a child's world position is its position in screen pixels.
//
// When the screen's shape differs from the reference, the canvas grows or shrinks
// in reference pixels and every placement rectangle keeps its place relative to its
// anchors (a child anchored to the top stays at the top). The scale follows the
// screen match mode: the width, the height or a blend of the two; Expand (the
// reference always fits inside the screen, the canvas grows along the longer side)
// or Shrink (the reference always covers the screen).
//
// Rectangles with a SafeArea are kept inside the screen's safe area: the canvas
// sets their offsets from the insets and moves their children with them.
//
// The canvas is also where pointer input reaches the interface: each frame it takes
// this frame's presses and releases and sends them to the topmost button or UI
// event trigger under the pointer (see DispatchPointer).
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/base/MathUtil.h"
#include "engine/device/Screen.h"
#include "engine/reflect/EnumValues.h"
#include "engine/input/PointerInput.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {
class World;
}

namespace engine::ui {

class RectPlacement;

// ExpandOriented is Expand with the reference turned to the screen's orientation: a
// landscape screen fits a portrait reference's short side to its own short side, so
// the interface keeps the size it has on the same device held upright.
enum class ScreenMatchMode : std::int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2, ExpandOriented = 3 };

}  // namespace engine::ui

namespace engine {
template <>
struct EnumValues<ui::ScreenMatchMode> {
  static constexpr EnumValue values[] = {
      {0, "MatchWidthOrHeight"}, {1, "Expand"}, {2, "Shrink"}, {3, "ExpandOriented"}};
};
}  // namespace engine

namespace engine::ui {

class Canvas : public Behaviour {
 public:
  Vec2 referenceResolution{1080.0f, 1920.0f};
  // 0 scales by the width, 1 by the height, between them a blend of the two.
  float matchWidthOrHeight = 0;
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;

  // Screen pixels per reference pixel for the current screen.
  [[nodiscard]] float scaleFactor() const;
  // The canvas in reference pixels: the screen divided by the scale factor.
  [[nodiscard]] Vec2 size() const { return laidOutSize_; }
  // The screen's safe-area insets in reference pixels, as last applied.
  [[nodiscard]] const ScreenInsets& safeInsets() const { return laidOutInsets_; }

  // Applies the screen's size: the transform's scale and the rectangles' places.
  void Refresh();
  // Sends this frame's pointer events to the interface under the canvas:
  // a press to the topmost hit element (PointerDown for its triggers); a release to
  // the element pressed (PointerUp), and, when the release is inside it too, a click
  // (a button fires, triggers get PointerClick).
  void DispatchPointer(const std::vector<PointerEvent>& events);

  [[nodiscard]] std::string_view TypeName() const override { return "Canvas"; }

 protected:
  void OnEnabled() override;
  void OnUpdate() override;

 private:
  struct Press {
    int pointer = 0;
    Ref<Component> target;  // a Button or a UiEventTrigger
  };
  struct Runtime {
    bool laidOut = false;
    std::vector<Press> presses;
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }
  };

  [[nodiscard]] Component* HitTest(Vec2 point) const;
  void Relayout(Vec2 from, Vec2 to);
  void ApplySafeArea(const ScreenInsets& insets);

  Vec2 laidOutSize_ = referenceResolution;
  ScreenInsets laidOutInsets_;
  Runtime runtime_;
};

// The shown canvases of the open scenes that are not inside another canvas (an inner
// canvas is part of its outer one), in scene and object order.
std::vector<const Canvas*> TopLevelCanvases(const World& world);

}  // namespace engine::ui
