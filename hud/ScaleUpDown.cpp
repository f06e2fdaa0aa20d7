#include "hud/ScaleUpDown.h"

#include <algorithm>
#include <limits>

#include "engine/reflect/TypeRegistry.h"
#include "engine/tween/Tweens.h"

namespace {
const bool kRegistered = engine::RegisterComponent<ScaleUpDown>(
    "ScaleUpDown", engine::Field("numberOfLoops", &ScaleUpDown::numberOfLoops),
    engine::Field("endScaleValue", &ScaleUpDown::endScaleValue), engine::Field("duration", &ScaleUpDown::duration));
}  // namespace

void ScaleUpDown::OnEnabled() {
  // Each cycle is a grow and a shrink: two yoyo plays. Negative is endless, 0 one play.
  const std::int64_t plays =
      std::min<std::int64_t>(static_cast<std::int64_t>(numberOfLoops) * 2, std::numeric_limits<std::int32_t>::max());
  engine::tween::Scale(transform(), endScaleValue, duration * 0.5f)
      .SetLoops(static_cast<int>(plays), engine::LoopType::Yoyo);
}
