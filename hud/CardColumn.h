#pragma once
// Keeps the end card centred on a portrait screen wider than the reference (a 4:3
// tablet held upright). The card and its buttons are anchored to the right edge of
// `area`, so that a landscape screen shows them at the right of the ending; on a
// portrait canvas wider than `width` that edge would put them right of centre. The
// column slides `area` to the left by half the extra width there, and back when the
// canvas turns or narrows. It sits on an object that stays shown (the canvas), so the
// card stands where it will show before it shows: the end view frames the ending from
// its place.
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine::ui {
class Canvas;
class RectPlacement;
}  // namespace engine::ui

// How far (reference pixels) a column `width` wide, anchored at the right of a canvas
// `canvasWidth` x `canvasHeight`, slides left to stand centred: only on a portrait canvas.
float CardColumnShift(float canvasWidth, float canvasHeight, float width);

class CardColumn : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Canvas> canvas;
  engine::Ref<engine::ui::RectPlacement> area;
  float width = 1080;  // the column the card is laid out in, reference pixels

  [[nodiscard]] std::string_view TypeName() const override { return "CardColumn"; }

 private:
  void OnLateUpdate() override;

  float applied_ = 0;  // the slide now on `area`
};
