#include "engine/input/TouchDrag.h"

#include "engine/content/TypeRegistry.h"

namespace engine {

Vec2 MultiFingerUpdater::ScreenDelta() const { return Vec2(0.0f); }
bool MultiFingerUpdater::HasFinger() const { return false; }

void DragTranslator::OnUpdate() {}
void DragTranslator::OnDisabled() { lastDisplacement_ = Vec3(0.0f); }

Vec3 AxisConstraint::Constrain(Vec3 displacement) const { return displacement; }

void RegisterInputTypes(TypeRegistry& registry) {
  registry.Add(DescribeComponent<MultiFingerUpdater>("MultiFingerUpdater",
                                                     Field("deltaMultiplier", &MultiFingerUpdater::deltaMultiplier)));
  registry.Add(DescribeComponent<DragTranslator>(
      "DragTranslator", Field("updater", &DragTranslator::updater), Field("sensitivity", &DragTranslator::sensitivity),
      Field("horizontalAxis", &DragTranslator::horizontalAxis), Field("verticalAxis", &DragTranslator::verticalAxis),
      Field("damping", &DragTranslator::damping)));
  registry.Add(DescribeComponent<AxisConstraint>("AxisConstraint", Field("axis", &AxisConstraint::axis)));
}

}  // namespace engine
