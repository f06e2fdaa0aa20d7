#include "hud/CardColumn.h"

#include <algorithm>

#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectPlacement.h"

namespace {
const bool kRegistered = engine::RegisterComponent<CardColumn>(
    "CardColumn", engine::RequiredField("canvas", &CardColumn::canvas),
    engine::RequiredField("area", &CardColumn::area), engine::Field("width", &CardColumn::width).AtLeast(0));
}  // namespace

float CardColumnShift(float canvasWidth, float canvasHeight, float width) {
  if (canvasWidth >= canvasHeight) return 0;
  return std::max(0.0f, (canvasWidth - width) * 0.5f);
}

void CardColumn::OnLateUpdate() {
  const engine::ui::Canvas* laidOut = canvas.get();
  engine::ui::RectPlacement* rect = area.get();
  if (!laidOut || !rect) return;
  const engine::Vec2 size = laidOut->size();
  const float wanted = CardColumnShift(size.x, size.y, width);
  if (wanted == applied_) return;
  // The canvas moves its rectangles by the change of their anchors and insets only, so
  // the slide stays on until it is taken back here.
  engine::Transform& placement = rect->transform();
  const engine::Vec3 local = placement.localPosition();
  placement.SetLocalPosition({local.x - (wanted - applied_), local.y, local.z});
  applied_ = wanted;
}
