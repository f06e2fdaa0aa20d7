/*
 * Matches the visible paper segments to the runner's debt on each update. ShownSegments turns the
 * balance into a count; OnUpdate drops and hides the segments above it and shows those below, and
 * DropPaper makes the loose copy that flies off. The finish event drops what is still shown and
 * sets a flag, without which the next update would show the stack again.
 */
#include "runner/PaperHolder.h"

#include <algorithm>
#include <cmath>

#include "core/Balance.h"
#include "engine/Engine.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "engine/tween/Tweens.h"
#include "runner/Player.h"

namespace {
const bool kRegistered = engine::RegisterComponent<PaperHolder>(
    "PaperHolder", engine::RequiredField("player", &PaperHolder::player),
    engine::Field("axisConstraint", &PaperHolder::axisConstraint),
    engine::Field("droppedPaper", &PaperHolder::droppedPaper), engine::Field("segments", &PaperHolder::segments),
    engine::Field("maxPaper", &PaperHolder::maxPaper));
}  // namespace

std::int32_t PaperHolder::ShownSegments(float money, std::int32_t maxPaper) {
  // Also keeps the division below from meeting zero.
  if (maxPaper <= 0) return 0;
  const float debt = money < 0 ? -money : 0.0f;
  const float counted = std::min(Larkspan::kBalanceScale, debt);
  // With maxPaper 10 a segment stands for 10000: a debt of 25000 gives 2.5, so 3 are shown, and a
  // debt of 1 already shows one.
  const float perSegment = Larkspan::kBalanceScale / static_cast<float>(maxPaper);
  // Float rounding may give one more than the stack holds (100000 / 33333.332).
  return std::min(maxPaper, static_cast<std::int32_t>(std::ceil(counted / perSegment)));
}

std::size_t PaperHolder::SegmentsInUse() const {
  // A negative maxPaper is raised to 0 before the cast, which would otherwise turn it into a huge
  // count.
  return std::min(segments.size(), static_cast<std::size_t>(std::max<std::int32_t>(0, maxPaper)));
}

void PaperHolder::OnFirstFrame() {
  if (Player* runner = player.get()) runner->OnFinishLine.Subscribe(this, &PaperHolder::OnFinishLine);
}

void PaperHolder::OnDisabled() {
  if (Player* runner = player.get()) runner->OnFinishLine.Unsubscribe(this, &PaperHolder::OnFinishLine);
}

void PaperHolder::OnUpdate() {
  if (_onFinishLine) return;
  Player* runner = player.get();
  if (!runner) return;
  const auto inUse = static_cast<std::int32_t>(SegmentsInUse());
  const std::int32_t shown = std::min(ShownSegments(runner->Money(), maxPaper), inUse);
  // Runs from the top of the stack down to the first segment that should stay.
  for (std::int32_t i = inUse - 1; i >= shown; --i) {
    engine::Transform* segment = segments[static_cast<std::size_t>(i)].get();
    // A hidden segment stays as it is (most frames all of them).
    if (!segment || !segment->object().activeSelf()) continue;
    DropPaper(segment->position());
    segment->object().SetActive(false);
  }
  for (std::int32_t j = 0; j < shown; ++j) {
    if (engine::Transform* segment = segments[static_cast<std::size_t>(j)].get()) segment->object().SetActive(true);
  }
}

void PaperHolder::OnFinishLine() {
  _onFinishLine = true;
  for (const engine::Ref<engine::Transform>& ref : segments) {
    engine::Transform* segment = ref.get();
    // This goes through the whole list, including segments beyond maxPaper.
    if (!segment) continue;
    if (segment->object().activeSelf()) DropPaper(segment->position());
    segment->object().SetActive(false);
  }
}

void PaperHolder::DropPaper(engine::Vec3 pos) {
  engine::Engine& engine = object().world().engine();
  const engine::Object* paperTemplate = droppedPaper.root();
  Player* runner = player.get();
  // Without a template or a runner no paper flies, but the callers still hide the segment.
  if (!paperTemplate || !runner) return;
  engine::World& world = engine.world();
  engine::Object& paper = world.Instantiate(*paperTemplate, pos, paperTemplate->transform().rotation());
  const float r = engine.random().Range(0.0f, 2.0f);
  const float sideways = (2.0f * r - 1.0f) * 3.0f;
  engine::tween::ShakeRotation(paper.transform(), 2.0f, 90.0f, 1, 90.0f, true);
  // Along the world's axes, not the runner's: below, behind and to one side.
  const engine::Vec3 target = runner->transform().position() + engine::Vec3(sideways, -2.0f, -5.0f);
  // The jump's end destroys the copy. Shake and jump both take 2 s, so neither is cut short.
  engine::Object* copy = &paper;
  engine::tween::Jump(paper.transform(), target, 3.0f, 1, 2.0f, false).OnComplete([copy, &world] {
    world.Destroy(*copy);
  });
}
