/*
 * Reacts to the runner's OnFight event. False hides the minion at once; true plans one delayed
 * move towards the runner, whose start and completion fire the two animation triggers. The
 * subscription lasts from the first frame until the minion is disabled, which hiding it also
 * brings about.
 */
#include "runner/Minion.h"

#include "engine/anim/Animator.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/tween/Tweens.h"
#include "runner/Player.h"

namespace {
const bool kRegistered = engine::RegisterComponent<Minion>("Minion", engine::RequiredField("anim", &Minion::anim));

constexpr float kStopShort = 1.5f;
constexpr float kWalkDelay = 2.0f;
constexpr float kWalkTime = 1.0f;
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
  // Dividing by a zero length would give NaN; a zero direction makes the target the runner's own
  // position.
  const engine::Vec3 direction = distance > 0 ? offset / distance : engine::Vec3(0.0f);
  engine::Ref<engine::Animator> animator = anim;
  // Stops 1.5 short of the runner: from 6 away the minion walks 4.5, after 2 s of waiting.
  engine::tween::Move(transform(), to - kStopShort * direction, kWalkTime)
      .SetDelay(kWalkDelay)
      .OnStart([animator] {
        if (engine::Animator* a = animator.get()) a->SetTrigger("Walk");
      })
      .OnComplete([animator] {
        if (engine::Animator* a = animator.get()) a->SetTrigger("Hit");
      });
}
