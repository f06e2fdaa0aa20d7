/*
 * Turns the runner's fight event into a walk, a hit and a series of timed blows. OnFightStarted
 * either hides the minion or starts a delayed move, whose end triggers the hit and starts Blows.
 * That routine works out the punch times from the pose's settings and the game clock. The
 * callbacks hold references and test them, since the minion or its animator may be gone by the
 * time they run.
 */
#include "runner/Minion.h"

#include <cmath>

#include "core/Game.h"
#include "engine/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "engine/tween/Tweens.h"
#include "runner/Player.h"
#include "runner/PrimitivePose.h"
#include "feedback/GameMoments.h"

namespace {
const bool kRegistered = engine::RegisterComponent<Minion>("Minion", engine::RequiredField("anim", &Minion::anim));

constexpr float kStopShort = 1.5f;
constexpr float kWalkDelay = 2.0f;
constexpr float kWalkTime = 1.0f;
// The end screen shows this long after the level ends, and hides the fight.
constexpr float kEndScreenDelay = 2.0f;
}  // namespace

void Minion::OnFirstFrame() {
  _player = Player::Instance();
  if (Player* runner = _player.get()) runner->OnFight.Subscribe(this, &Minion::OnFightStarted);
}

void Minion::OnDisabled() {
  if (Player* runner = _player.get()) runner->OnFight.Unsubscribe(this, &Minion::OnFightStarted);
}

void Minion::OnFightStarted(bool fightActive) {
  if (!fightActive) {
    object().SetActive(false);
    return;
  }
  Player* runner = _player.get();
  if (!runner) return;
  // Both ends are taken now, not when the walk begins.
  const engine::Vec3 from = transform().position();
  const engine::Vec3 to = runner->transform().position();
  const engine::Vec3 offset = to - from;
  const float distance = glm::length(offset);
  // A minion standing exactly on the runner has no direction; zero avoids the division and leaves
  // the target at the runner.
  const engine::Vec3 direction = distance > 0 ? offset / distance : engine::Vec3(0.0f);
  engine::Ref<engine::Animator> animator = anim;
  const engine::Ref<Minion> self(this);
  // From 5 units away the minion walks 3.5 and stops 1.5 short. It sets off after 2 s and arrives
  // at 3 s.
  engine::tween::Move(transform(), to - kStopShort * direction, kWalkTime)
      .SetDelay(kWalkDelay)
      .OnStart([animator] {
        if (engine::Animator* a = animator.get()) a->SetTrigger("Walk");
      })
      .OnComplete([animator, self] {
        if (engine::Animator* a = animator.get()) a->SetTrigger("Hit");
        if (Minion* minion = self.get()) minion->StartRoutine(minion->Blows());
      });
}

engine::Task<> Minion::Blows() {
  const auto* pose = object().GetComponent<PrimitivePose>();
  // The negated test refuses NaN as well as zero, by which the next step would divide.
  if (!pose || !(pose->stepsPerSecond > 0)) co_return;
  // The hit pose's stride starts at phaseOffset turns and moves half a turn in
  // 1 / stepsPerSecond seconds; a punch peaks at every quarter and three quarters.
  const engine::Time& clock = object().world().engine().time();
  const double halfStride = 1.0 / pose->stepsPerSecond;
  const double start = 2.0 * pose->phaseOffset;  // in half turns
  // Taking off the floor brings the wait into 0 to 1 half turns, so the first punch is not in the
  // past. A phaseOffset of 0.4 gives start 0.8, then -0.3, then 0.7; at 2 steps per second that is
  // 0.35 s.
  double next = clock.time() + (0.5 - start - std::floor(0.5 - start)) * halfStride;
  double endedAt = -1;
  for (;;) {
    co_await engine::NextFrame{};
    const double now = clock.time();
    // The first frame with a result is remembered; -1 means there is none yet.
    if (endedAt < 0 && Larkspan::Game::LevelData().Result() != Larkspan::GameResult::None) endedAt = now;
    if (endedAt >= 0 && now - endedAt >= kEndScreenDelay) co_return;
    if (now + 1e-9 >= next) {
      DefaultNamespace::GameMoments::Raise(DefaultNamespace::GameMoment::FightBlow);
      // Steps on from the planned time, not from now, so late frames do not shift the rhythm.
      next += halfStride;
    }
  }
}
