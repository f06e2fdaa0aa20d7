/*
 * Fits a canvas to the screen and turns pointer events into clicks. Each update refreshes scale
 * and layout before it dispatches input. Layout works by differences: the size and insets last
 * applied are remembered, and rectangles move only by the change since then. A press is remembered
 * by pointer id from down to up, and it clicks only if it ends inside the rectangle where it
 * began.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/run/RunContext.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/internal/SafeArea.h"
#include "engine/ui/UiEventTrigger.h"

namespace engine::ui {

namespace {

// The clickable part of an object: its button, else its UI event trigger.
Component* HandlerOf(const Object& object) {
  // The button hides a trigger on the same object: that trigger then gets no pointer events at
  // all.
  if (auto* button = object.GetComponent<Button>()) return button;
  if (auto* trigger = object.GetComponent<UiEventTrigger>()) return trigger;
  return nullptr;
}

void SendToTrigger(Component& target, UiEventKind kind, Vec2 position) {
  if (auto* trigger = dynamic_cast<UiEventTrigger*>(&target)) {
    UiEventData data{kind, position, Vec2(0.0f)};
    trigger->Dispatch(data);
  }
}

}  // namespace

float Canvas::scaleFactor() const {
  const Screen& screen = object().world().context().screen();
  // Refresh divides by the result, so a missing size must give 1 and not 0.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.width <= 0 || screen.height <= 0) return 1;
  const float byWidth = static_cast<float>(screen.width) / referenceResolution.x;
  const float byHeight = static_cast<float>(screen.height) / referenceResolution.y;
  if (screenMatchMode == ScreenMatchMode::Expand) return std::min(byWidth, byHeight);
  if (screenMatchMode == ScreenMatchMode::ExpandOriented) {
    // With a 1080x1920 reference on a 1920x1080 screen, the plain ratios would give min(1.78,
    // 0.56); with the reference sides swapped the scale is 1. A square screen counts as upright.
    const bool turned = (screen.width > screen.height) != (referenceResolution.x > referenceResolution.y);
    if (!turned) return std::min(byWidth, byHeight);
    return std::min(static_cast<float>(screen.width) / referenceResolution.y,
                    static_cast<float>(screen.height) / referenceResolution.x);
  }
  if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(byWidth, byHeight);
  // At match 0.5, ratios 2 and 0.5 give 2^(0.5 - 0.5) = 1, where a plain average would give 1.25.
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Blend in log space so that doubling one side and halving the other cancel out.
  return std::exp2(std::log2(byWidth) * (1 - match) + std::log2(byHeight) * match);
}

void Canvas::OnEnabled() { Refresh(); }

void Canvas::OnUpdate() {
  Refresh();
  DispatchPointer(object().world().context().input().events());
}

void Canvas::Refresh() {
  const Screen& screen = object().world().context().screen();
  const float scale = scaleFactor();
  // Each placement is set only when it differs (bit for bit, as the setter would store
  // it): an unchanged canvas leaves the world values its subtree keeps alone.
  Transform& placement = transform();
  if (!SameBits(placement.localPosition(), Vec3(0.0f))) placement.SetLocalPosition(Vec3(0.0f));
  if (!SameBits(placement.localRotation(), glm::normalize(kIdentityRotation))) {
    placement.SetLocalRotation(kIdentityRotation);
  }
  if (const Vec3 scaled(scale, scale, 1.0f); !SameBits(placement.localScale(), scaled)) placement.SetLocalScale(scaled);
  // The screen in canvas units: 2400x1080 pixels at scale 1 against a 1920x1080 reference leaves
  // 480 units of extra width to lay out.
  const Vec2 wanted(static_cast<float>(screen.width) / scale, static_cast<float>(screen.height) / scale);
  // Content is laid out at the reference resolution.
  const Vec2 from = runtime_.laidOut ? laidOutSize_ : referenceResolution;
  runtime_.laidOut = true;
  laidOutSize_ = wanted;
  if (from != wanted) Relayout(from, wanted);
  const ScreenInsets& pixels = object().world().context().safeArea();
  // Insets come in pixels and are kept in canvas units: 60 pixels at scale 1.5 are 40 units.
  // Negative ones count as none.
  const ScreenInsets insets{std::max(0.0f, pixels.left) / scale, std::max(0.0f, pixels.right) / scale,
                            std::max(0.0f, pixels.top) / scale, std::max(0.0f, pixels.bottom) / scale};
  if (insets != laidOutInsets_) ApplySafeArea(insets);
}

namespace {

// Moves every rectangle under `parent` by the change of its anchors' reference point
// when the parent goes from `oldSize` to `newSize`, top down.
void RelayoutChildren(Transform& parent, Vec2 oldSize, Vec2 newSize, Vec2 parentPivot) {
  for (Transform* child : parent.children()) {
    auto* rect = child->object().GetComponent<RectPlacement>();
    // An object without a rectangle is transparent to layout: its children still follow the
    // nearest rectangle above, or the canvas.
    if (!rect) {
      RelayoutChildren(*child, oldSize, newSize, parentPivot);
      continue;
    }
    // Adding the difference, not setting a position, keeps whatever offset content or a tween has
    // given the child.
    const Vec2 shift = rect->AnchorReference(newSize, parentPivot) - rect->AnchorReference(oldSize, parentPivot);
    const Vec3 local = child->localPosition();
    child->SetLocalPosition({local.x + shift.x, local.y + shift.y, local.z});
    // Anchors from 0.25 to 0.75 with a sizeDelta of 10 turn a parent width going from 1920 to 2400
    // into 970 going to 1210. Where the anchors coincide, the size stays sizeDelta.
    const Vec2 span = rect->anchorMax - rect->anchorMin;
    RelayoutChildren(*child, oldSize * span + rect->sizeDelta, newSize * span + rect->sizeDelta, rect->pivot);
  }
}

// Every safe-area rectangle under `node`, parents before children.
void FindSafeAreas(Transform& node, std::vector<RectPlacement*>& out) {
  for (Transform* child : node.children()) {
    if (child->object().GetComponent<SafeArea>()) {
      if (auto* rect = child->object().GetComponent<RectPlacement>()) out.push_back(rect);
    }
    FindSafeAreas(*child, out);
  }
}

}  // namespace

void Canvas::ApplySafeArea(const ScreenInsets& insets) {
  // Each rectangle's corners move by the change of the insets; its children follow
  // the change of its size.
  const ScreenInsets old = laidOutInsets_;
  laidOutInsets_ = insets;
  std::vector<RectPlacement*> areas;
  FindSafeAreas(transform(), areas);
  for (RectPlacement* rect : areas) {
    // Taken before the offsets change, since the children are shifted by the step from this size
    // to the new one.
    const Vec2 before = rect->size();
    // A left inset going from 0 to 40 moves the left edge in by 40, and going back to 0 returns
    // it.
    rect->SetOffsetMin(rect->offsetMin() + Vec2(insets.left - old.left, insets.bottom - old.bottom));
    rect->SetOffsetMax(rect->offsetMax() - Vec2(insets.right - old.right, insets.top - old.top));
    RelayoutChildren(rect->transform(), before, rect->size(), rect->pivot);
  }
}

void Canvas::Relayout(Vec2 from, Vec2 to) { RelayoutChildren(transform(), from, to, Vec2(0.0f)); }

Component* Canvas::HitTest(Vec2 point) const {
  Component* top = nullptr;
  // Later siblings are drawn over earlier ones: the last hit in tree order wins.
  std::function<void(const Transform&)> visit = [&](const Transform& node) {
    for (const Transform* child : node.children()) {
      const Object& object = child->object();
      // Skips the whole subtree, so checking each object's own flag on the way down is enough
      // below the canvas.
      if (!object.activeSelf()) continue;
      if (Component* handler = HandlerOf(object)) {
        const auto* rect = object.GetComponent<RectPlacement>();
        // A button that is not interactable still takes the hit, so it shields what lies beneath
        // it. Children are visited even when the point misses their parent, and a child that is
        // hit wins over it.
        if (rect && rect->ScreenBounds().Contains(point)) top = handler;
      }
      visit(*child);
    }
  };
  visit(transform());
  return top;
}

void Canvas::DispatchPointer(const std::vector<PointerEvent>& events) {
  for (const PointerEvent& event : events) {
    if (event.phase == PointerPhase::Down) {
      Component* hit = HitTest(event.position);
      if (!hit) continue;
      // Recorded before the trigger runs, and held as a Ref because the target may be gone by the
      // time the pointer is released.
      runtime_.presses.push_back({event.id, Ref<Component>(hit)});
      SendToTrigger(*hit, UiEventKind::PointerDown, event.position);
    } else if (event.phase == PointerPhase::Up) {
      for (std::size_t i = 0; i < runtime_.presses.size();) {
        if (runtime_.presses[i].pointer != event.id) {
          ++i;
          continue;
        }
        const Ref<Component> target = runtime_.presses[i].target;
        // Erased before any handler runs, so a press is used up whatever the handler does. The
        // index stays put because the next press has moved into this slot.
        runtime_.presses.erase(runtime_.presses.begin() + static_cast<std::ptrdiff_t>(i));
        Component* component = target.get();
        if (!component || !component->IsAlive() || !component->object().activeInHierarchy()) continue;
        SendToTrigger(*component, UiEventKind::PointerUp, event.position);
        const auto* rect = component->object().GetComponent<RectPlacement>();
        // A release outside still sends PointerUp but no click. Only the pressed rectangle is
        // tested, so something that has since appeared over it does not stop the click.
        if (!rect || !rect->ScreenBounds().Contains(event.position)) continue;
        if (auto* button = dynamic_cast<Button*>(component)) {
          button->Click();
        } else {
          SendToTrigger(*component, UiEventKind::PointerClick, event.position);
        }
      }
    }
  }
}

std::vector<const Canvas*> TopLevelCanvases(const World& world) {
  std::vector<const Canvas*> out;
  for (const auto& scene : world.openScenes()) {
    for (const auto& object : scene->objects()) {
      const auto* canvas = object->GetComponent<Canvas>();
      if (!canvas || !object->activeInHierarchy()) continue;
      bool nested = false;
      // An ancestor at any depth counts, not just the direct parent. The returned pointers own
      // nothing and last only as long as their canvases.
      for (const Transform* t = object->transform().parent(); t && !nested; t = t->parent()) {
        nested = t->object().GetComponent<Canvas>() != nullptr;
      }
      if (!nested) out.push_back(canvas);
    }
  }
  return out;
}

}  // namespace engine::ui
