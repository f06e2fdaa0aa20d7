#pragma once
// One stairs segment: the climbing direction of its slope, in the track's local frame.
// Its trigger collider, tagged "Stairs", is a child of this segment's node.
#include <string_view>

#include "engine/base/MathUtil.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace DefaultNamespace {

class StairsManager;

class Stairs : public engine::Behaviour {
 public:
  engine::Ref<StairsManager> manager;
  float angle = 0;        // degrees
  float stepRise = 0;     // height of one step of its look: the runner is heard on each (0: on the first only)
  bool showGizmo = true;  // editing aid
  float radius = 0;       // editing aid

  // (0, sin angle, cos angle), set before the segment's first frame.
  [[nodiscard]] engine::Vec3 Vector() const { return _vector; }

  [[nodiscard]] std::string_view TypeName() const override { return "Stairs"; }

 protected:
  void OnFirstFrame() override;

 private:
  engine::Vec3 _vector{0.0f};
};

}  // namespace DefaultNamespace
