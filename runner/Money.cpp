/*
 * Keeps a pickup moving with two endless tweens until something enters its trigger, then spawns an
 * effect above the runner, gives the feedback and destroys itself. The runner is looked up on the
 * first frame because it registers itself in its own OnCreated.
 */
#include "runner/Money.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "engine/tween/Tweens.h"
#include "hud/EndScreenController.h"
#include "runner/Player.h"
#include "feedback/GameMoments.h"
#include "feedback/HapticManager.h"

namespace {
const bool kRegistered =
    engine::RegisterComponent<Money>("Money", engine::Field("collectedParticle", &Money::collectedParticle));
}  // namespace

void Money::OnCreated() {
  using namespace engine;
  // Relative, so the bob runs between the placed height and one unit above it.
  _twMove = tween::MoveLocalY(transform(), 1.0f, 1.0f).SetRelative().SetLoops(-1, LoopType::Yoyo);
  _twRotate = tween::RotateLocalBy(transform(), 360.0f, Vec3(0, 1, 0), 5.0f).SetLoops(-1, LoopType::Incremental);
}

void Money::OnFirstFrame() {
  _endScreenController = EndScreenController::Instance();
  _player = Player::Instance();
}

void Money::OnTriggerEnter(engine::Collider& /*other*/) {
  if (!object().IsAlive()) return;  // taken already this frame
  // Neither tween ends by itself, so both are stopped before their object goes.
  _twMove.Kill();
  _twRotate.Kill();
  engine::World& world = object().world();
  const engine::Object* effect = collectedParticle.root();
  if (Player* runner = _player.get(); effect && runner) {
    engine::Object& copy = world.Instantiate(*effect, runner->transform().position() + engine::Vec3(0, 2, 0),
                                             effect->transform().rotation());
    // The copy is an object of its own and outlives the pickup by its own 2 s timer.
    world.Destroy(copy, 2.0f);
  }
  DefaultNamespace::HapticManager::Play(DefaultNamespace::HapticKind::MediumImpact);
  DefaultNamespace::GameMoments::Raise(DefaultNamespace::GameMoment::MoneyPickup);
  world.Destroy(object());
}
