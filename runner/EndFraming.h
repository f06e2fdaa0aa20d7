#pragma once
// Frames the ending in the part of the screen the interface leaves free. It sits on the
// end camera: every frame it turns the camera's look (through its lookAtOffset) and
// sets its field of view so that a box holding the whole ending (the runner on its
// chair, the minions at their stops, the cage, the gallows) lies below the HUD's top
// row and above the end card, or beside the card where the card stands at the side
// (landscape). The card and the top row are where their rectangles are, so every
// screen shape gets its own framing, and the view does not move when the card shows.
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/base/MathUtil.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {
class VirtualCamera;
namespace ui {
class RectPlacement;
}
}  // namespace engine

struct EndFrame {
  engine::Vec3 lookOffset{0.0f};  // added to where the camera looks, world units
  float fieldOfView = 60;         // vertical, degrees
  bool fits = false;              // false: nothing fits, the camera keeps its own view
};

// The screen's free part for the box, in normalised device coordinates (-1 to 1).
struct FreeRegion {
  engine::Vec2 min{-1.0f};
  engine::Vec2 max{1.0f};
  bool operator==(const FreeRegion&) const = default;
};

// The view from `eye`, looking about `lookAt`, that shows `corners` largest while all of
// them lie inside `region`: a turn of the look and a field of view between the two
// limits (degrees). Pure: the component and its tests use it alike.
EndFrame FrameBox(engine::Vec3 eye, engine::Vec3 lookAt, std::span<const engine::Vec3> corners,
                  const FreeRegion& region, float aspect, float minFieldOfView, float maxFieldOfView);

class EndFraming : public engine::Behaviour {
 public:
  engine::Ref<engine::VirtualCamera> camera;
  // The box around the ending, in this frame's local space (the end view's anchor).
  engine::Ref<engine::Transform> space;
  engine::Vec3 boxMin{-2.5f, 0.0f, -4.0f};
  engine::Vec3 boxMax{2.5f, 4.5f, -1.0f};
  // Interface that covers the bottom (the end card) and the top (the HUD's top row).
  std::vector<engine::Ref<engine::ui::RectPlacement>> bottomCovers;
  std::vector<engine::Ref<engine::ui::RectPlacement>> topCovers;
  float margin = 0.03f;  // of the screen's height, kept clear between the box and a cover
  float minFieldOfView = 40;
  float maxFieldOfView = 80;

  [[nodiscard]] std::string_view TypeName() const override { return "EndFraming"; }

 private:
  void OnLateUpdate() override;

  struct Base {
    engine::Vec3 lookAtOffset{0.0f};
    float fieldOfView = 60;
  };
  struct Inputs {
    engine::Vec3 eye{0.0f};
    engine::Vec3 look{0.0f};
    std::array<engine::Vec3, 8> corners{};
    std::array<FreeRegion, 2> regions{};
    int regionCount = 0;
    float aspect = 1;
    bool operator==(const Inputs&) const = default;
  };
  struct Kept {
    Inputs inputs;
    EndFrame frame;
  };
  std::optional<Base> base_;  // the camera's own look and field of view
  std::optional<Kept> kept_;  // the last framing and what it was worked out from
};
