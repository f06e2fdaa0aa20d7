/*
 * Runs a pickup or obstacle that changes the runner's money when its trigger is entered. Creation
 * starts the idle tweens of a collectable, and the first frame caches the other objects it talks
 * to and works out which side of the track it stands on. Entering the trigger reports to the
 * player and runs DebtCollected, at once or through delayed calls, which gives the effect, haptics
 * and camera shake. The sign of the money decides between the good and the bad response, and
 * leaving the trigger is reported to the player as well.
 */
#include "runner/DebtObject.h"

#include "engine/camera/Camera.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "engine/tween/Tweens.h"
#include "hud/EndScreenController.h"
#include "runner/GameEngine.h"
#include "runner/Player.h"
#include "feedback/GameMoments.h"
#include "feedback/HapticManager.h"

namespace {

using DefaultNamespace::GameMoment;
using DefaultNamespace::GameMoments;
using DefaultNamespace::HapticKind;
using DefaultNamespace::HapticManager;

constexpr float kContinuousShake = 0.15f;
constexpr float kShake = 0.5f;
constexpr float kSinkHeight = -20.0f;

engine::TypeDescriptor Describe() {
  engine::TypeDescriptor type = engine::DescribeComponent<DebtObject>(
      "DebtObject", engine::Field("activatedParticle", &DebtObject::activatedParticle),
      engine::Field("isContinuous", &DebtObject::isContinuous),
      engine::Field("isCollectable", &DebtObject::isCollectable), engine::Field("shake", &DebtObject::shake),
      engine::Field("moneyCount", &DebtObject::moneyCount));
  // Checks the children that OnCreated animates by index, so a collectable without them is
  // reported as a load problem.
  type.check = [](const void* instance, const engine::Object& object) -> engine::LoadProblem {
    const auto& debt = *static_cast<const DebtObject*>(instance);
    if (debt.isCollectable && object.transform().childCount() < 2) {
      return {nullptr, "a collectable needs two children: 0 spins, 1 bobs"};
    }
    return {};
  };
  return type;
}

// The initialiser runs for its side effect, which registers the type during static initialisation.
const bool kRegistered = engine::TypeRegistry::Instance().Add(Describe());

}  // namespace

// CallLater is given a method name as a string, so the entry here must match the name used in
// OnTriggerEnter.
const engine::MethodTable& DebtObject::Methods() const {
  static const engine::MethodTable table =
      engine::MethodTable::Of<DebtObject>({{"DebtCollected", &DebtObject::DebtCollected}});
  return table;
}

void DebtObject::OnCreated() {
  if (!isCollectable || transform().childCount() < 2) return;
  using namespace engine;
  // Child 1 rises 0.5 in one second and comes back, without end, from wherever it was placed.
  _twMove = tween::MoveLocalY(transform().child(1), 0.5f, 1.0f).SetRelative().SetLoops(-1, LoopType::Yoyo);
  _twRotate =
      tween::RotateLocalBy(transform().child(0), 360.0f, Vec3(0, 1, 0), 5.0f).SetLoops(-1, LoopType::Incremental);
}

void DebtObject::OnFirstFrame() {
  _player = Player::Instance();
  _endScreenController = EndScreenController::Instance();
  _ge = GameEngine::Instance();
  _mainCam = engine::Camera::Main();
  if (const engine::Track* track = object().world().FindFirst<engine::Track>()) {
    const engine::TrackSample s = track->Project(transform().position());
    // Undoing the track's rotation turns the offset into the track's own axes, so a negative x
    // means left of the centre line even in a bend.
    const engine::Vec3 local = glm::inverse(s.rotation) * (transform().position() - s.position);
    if (local.x < 0) _onLeft = true;
  }
  // A moneyCount of 0 counts as bad, like a negative one.
  if (moneyCount >= 1) _isGood = true;
}

void DebtObject::OnTriggerEnter(engine::Collider& /*other*/) {
  // Only the first entry counts, even if the collider is entered again later.
  if (_activated) return;
  _activated = true;
  if (Player* runner = _player.get()) runner->OnDebtObject(true, _onLeft, isContinuous, moneyCount, isCollectable);
  if (isContinuous) {
    // A continuous object responds twice, right away and half a second later, so a good one passes
    // its moneyCount to MoneyCollected both times. It returns before the code that removes or
    // sinks the object.
    CallLater("DebtCollected", 0.0f);
    CallLater("DebtCollected", 0.5f);
    return;
  }
  DebtCollected();
  if (isCollectable) {
    object().world().Destroy(object());
    // Both tweens loop forever, so they have to be stopped when the object goes.
    _twMove.Kill();
    _twRotate.Kill();
    return;
  }
  using namespace engine;
  Transform& node = transform();
  const Vec3 scale = node.localScale();
  // Two yoyo loops stretch the height by a quarter and back in 0.4 seconds, say 2 to 2.5 to 2, and
  // only then does the object sink out of sight.
  tween::Scale(node, Vec3(scale.x, 1.25f * scale.y, scale.z), 0.2f).SetLoops(2, LoopType::Yoyo).OnComplete([&node] {
    tween::MoveY(node, kSinkHeight, 0.5f);
  });
}

void DebtObject::OnTriggerExit(engine::Collider& /*other*/) {
  if (Player* runner = _player.get()) runner->OnDebtObject(false, _onLeft, isContinuous, moneyCount, isCollectable);
}

// The effect copy is made first, at the runner or, without one, at this object. A good object
// leaves it there in the world, while a bad one moves it into the HUD as a popup. Each cached
// handle is tested before use, so a missing partner only drops its part of the response.
void DebtObject::DebtCollected() {
  engine::World& world = object().world();
  Player* runner = _player.get();
  const engine::Object* effect = activatedParticle.root();
  const float shakeTime = isContinuous ? kContinuousShake : kShake;
  const engine::Vec3 runnerAt = runner ? runner->transform().position() : transform().position();
  engine::Object* copy =
      effect ? &world.Instantiate(*effect, runnerAt + engine::Vec3(0, 2, 0), effect->transform().rotation()) : nullptr;
  if (_isGood) {
    HapticManager::Play(HapticKind::SoftImpact);
    GameMoments::Raise(GameMoment::Bonus);
    if (EndScreenController* controller = _endScreenController.get()) {
      controller->MoneyCollected(moneyCount, transform().position());
    }
  } else {
    GameMoments::Raise(isCollectable ? GameMoment::DebtCollectable : GameMoment::DebtHit);
    if (copy) {
      // A popup over the runner's head, in the HUD's screen space.
      EndScreenController* controller = _endScreenController.get();
      copy->transform().SetParent(controller ? controller->transform().parent() : nullptr, true);
      if (const engine::Camera* camera = _mainCam.get()) {
        // The parent is changed before the position is set, so the screen point is what the popup
        // ends up with.
        copy->transform().SetPosition(camera->WorldToScreenPoint(runnerAt + engine::Vec3(0, 3, 0)));
      }
      engine::tween::MoveLocalY(copy->transform(), 300.0f, 1.0f).SetRelative();
    }
    if (shake) {
      // The shake routine starts only on an active and enabled rig; the heavy haptic plays either
      // way.
      if (GameEngine* rig = _ge.get(); rig && rig->isActiveAndEnabled()) rig->StartRoutine(rig->ShakeCam(shakeTime));
      HapticManager::Play(HapticKind::HeavyImpact);
    }
  }
  // Two seconds let the popup finish its one-second rise of 300 before the copy goes.
  if (copy) world.Destroy(*copy, 2.0f);
}
