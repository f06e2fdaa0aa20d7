/*
 * Moves the runner along the track and up stairs, keeps its balance and plays one of four endings.
 * Nothing moves before LevelStarted; then OnLateUpdate calls Walk or Climb by _isWalking, while
 * _isJumping and _canMove hold it back whenever a tween owns the position. Trigger contacts switch
 * between these states. Pickups, debt objects and climbing all change _money, from which SetRig
 * derives the pose. OnFinish ends the run and moves the runner to the chair, where
 * OnFinishAnimation chooses the ending from the balance.
 */
#include "runner/Player.h"

#include <cstdlib>
#include <string>

#include "core/Balance.h"
#include "engine/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/input/TouchDrag.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneSingleton.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "engine/tween/Tweens.h"
#include "hud/EndScreenController.h"
#include "hud/Ending.h"
#include "runner/GameEngine.h"
#include "runner/Stairs.h"
#include "runner/StairsManager.h"
#include "feedback/GameMoments.h"
#include "feedback/HapticManager.h"

namespace {

using DefaultNamespace::GameMoment;
using DefaultNamespace::GameMoments;
using DefaultNamespace::HapticKind;
using DefaultNamespace::HapticManager;
using engine::Vec2;
using engine::Vec3;
using Larkspan::kBalanceScale;

constexpr float kFightDebt = -20000.0f;  // at or below: no fight
constexpr float kHangDebt = -50000.0f;   // at or below: the hanging
constexpr float kSuccessLevel1 = 10000.0f;
constexpr float kSuccessLevel2 = 20000.0f;
constexpr float kTipTurnPerSecond = 1440.0f;
constexpr float kTurnBackTime = 0.5f;
constexpr Vec3 kWorldForward{0.0f, 0.0f, 1.0f};
constexpr Vec3 kWorldRight{1.0f, 0.0f, 0.0f};

// The ending a balance leads to at the end of the approach to the chair.
const char* EndingOf(float money) {
  // A balance exactly on a debt limit gets the worse ending: -20000 is jail and -50000 is the
  // hanging, while 0 still counts as success.
  if (money >= 0) return "success";
  if (money > kFightDebt) return "fight";
  if (money > kHangDebt) return "jail";
  return "hang";
}

std::string FirstMissingReference(const Player& p) {
  if (!p.computer) return "computer";
  if (!p.endScreenController) return "endScreenController";
  if (!p.dragUpdater) return "dragUpdater";
  if (!p.dragTranslator) return "dragTranslator";
  if (!p.anim) return "anim";
  return {};
}

engine::TypeDescriptor Describe() {
  using engine::Field;
  using engine::RequiredField;
  engine::TypeDescriptor type = engine::DescribeComponent<Player>(
      "Player", RequiredField("computer", &Player::computer), Field("XPosMinMax", &Player::XPosMinMax),
      Field("ge", &Player::ge), RequiredField("endScreenController", &Player::endScreenController),
      Field("axisConstraint", &Player::axisConstraint), RequiredField("dragUpdater", &Player::dragUpdater),
      RequiredField("dragTranslator", &Player::dragTranslator), RequiredField("anim", &Player::anim),
      Field("startMoney", &Player::startMoney), Field("moveSpeed", &Player::moveSpeed),
      Field("moneyMoney", &Player::moneyMoney), RequiredField("jail", &Player::jail),
      RequiredField("hitParticle", &Player::hitParticle), RequiredField("holdRig", &Player::holdRig),
      RequiredField("hangRig", &Player::hangRig), RequiredField("spineOverrideTr", &Player::spineOverrideTr),
      RequiredField("paperOverrideTr", &Player::paperOverrideTr),
      RequiredField("legOverrideTr", &Player::legOverrideTr), RequiredField("tipTwistTr", &Player::tipTwistTr),
      Field("hangRigHandTargets", &Player::hangRigHandTargets), Field("climbSpeed", &Player::climbSpeed),
      Field("climbOffset", &Player::climbOffset), Field("climbMoneyLossPerSecond", &Player::climbMoneyLossPerSecond));
  // The finish of the runner's level must hold its chair, a body the hanging releases.
  type.check = [](const void*, const engine::Object& runner) -> engine::LoadProblem {
    // Objects without the tag are passed over, so a scene without a finish passes this check.
    for (const auto& object : runner.scene().objects()) {
      if (!object->CompareTag("Finish")) continue;
      if (object->transform().childCount() == 0) {
        return {object.get(), "the finish has no child: its first child is taken as the chair"};
      }
      const engine::Object& chair = object->transform().child(0).object();
      if (!chair.GetComponent<engine::Rigidbody>()) {
        return {&chair, "the finish's first child is taken as the chair, and \"" + chair.name() +
                            "\" has no Rigidbody (the hanging drops the chair)"};
      }
    }
    return {};
  };
  return type;
}

const bool kRegistered = engine::TypeRegistry::Instance().Add(Describe());

}  // namespace

Player* Player::Instance() { return engine::SceneSingleton<Player>::Get(); }

const engine::MethodTable& Player::Methods() const {
  // These are the names this class hands to CallLater, so a renamed method must change in both
  // places.
  static const engine::MethodTable table =
      engine::MethodTable::Of<Player>({{"SetRig", &Player::SetRig}, {"EndLevel", &Player::EndLevel}});
  return table;
}

// Life cycle ---------------------------------------------------------------------------

void Player::OnCreated() {
  // Debt objects narrow XPosMinMax while the runner is inside; this copy is what the full range is
  // restored from.
  CachedXPosMinMax = XPosMinMax;
  engine::SceneSingleton<Player>::Set(*this);
  _money = static_cast<float>(startMoney);
  // Needs the balance set above. The level has not started, so the hold weight and the paper
  // height take their values with no transition time.
  SetRig();
  if (const std::string missing = FirstMissingReference(*this); !missing.empty()) {
    // Content files cannot get here (the field is required); a level built in code can.
    engine::LogError("Player on \"" + object().name() + "\": \"" + missing + "\" is not set; the runner stays put");
    // The return also keeps the code below from using a missing `computer`.
    SetEnabled(false);
    return;
  }
  const engine::TrackSample s = Sample();
  // Undoing the track's rotation turns the distance from the track into sideways, height and
  // forward parts.
  const Vec3 local = glm::inverse(s.rotation) * (transform().position() - s.position);
  Offset = Vec2(local.x, local.y);
  DefaultYPos = local.y;
  TravelledDistance = computer->CalculateLength(s.percent);
}

void Player::OnFirstFrame() {
  if (EndScreenController* controller = endScreenController.get()) {
    controller->LevelStarted.Subscribe(this, &Player::LevelStarted);
  }
  _ending = object().world().FindFirst<Ending>();
}

void Player::OnDisabled() {
  if (EndScreenController* controller = endScreenController.get()) {
    controller->LevelStarted.Unsubscribe(this, &Player::LevelStarted);
  }
}

void Player::LevelStarted() {
  _levelStarted = true;
  SetTrigger("Walk");
}

// Movement -----------------------------------------------------------------------------

engine::TrackSample Player::Sample() const { return computer->Project(transform().position()); }

Vec2 Player::GetCurrentOffset() const { return GetCurrentOffset(Sample()); }

Vec2 Player::GetCurrentOffset(const engine::TrackSample& sample) const {
  // The sideways limit takes effect here, because Walk places the runner at the clamped offset. At
  // x = -0.2 with a range of 0.5 to 2, the next Walk puts it at 0.5. The height is passed on
  // unclamped.
  const Vec3 local = glm::inverse(sample.rotation) * (transform().position() - sample.position);
  // Lower bound first, so that a range with min above max still gives one answer.
  float x = local.x;
  if (x < XPosMinMax.x) {
    x = XPosMinMax.x;
  } else if (x > XPosMinMax.y) {
    x = XPosMinMax.y;
  }
  return {x, local.y};
}

void Player::OnLateUpdate() {
  // During the step onto the stairs, the jump off them and the way to the chair a tween moves the
  // runner; a second writer here would fight it.
  if (!_levelStarted || _isJumping || !_canMove || !computer) return;
  const float dt = object().world().engine().time().deltaTime();
  if (_isWalking) {
    Walk(dt);
  } else {
    Climb(dt);
  }
}

void Player::Walk(float dt) {
  TravelledDistance += moveSpeed * dt;
  const engine::TrackSample n = computer->Evaluate(computer->Travel(TravelledDistance));
  // Measured from where the runner stands now, so a sideways shift since the last frame is carried
  // over to the new point on the track.
  const Vec2 o = GetCurrentOffset(Sample());
  transform().SetPositionAndRotation(n.position + n.rotation * Vec3(o.x, o.y, 0.0f), n.rotation);
  TwistTip(dt);
}

void Player::TwistTip(float dt) {
  engine::Transform* tip = tipTwistTr.get();
  const engine::DragTranslator* drag = dragTranslator.get();
  if (!tip || !drag) return;
  // The drag's sideways part, across the track where the runner is.
  const float d = glm::dot(drag->lastDisplacement(), transform().rotation() * Vec3(1.0f, 0.0f, 0.0f));
  // Maps a sideways drag of -1, 0 and 1 to 180, 90 and 0 degrees; larger drags are held at the
  // ends.
  const float a = 180.0f * engine::Clamp01((1.0f - d) / 2.0f);
  const engine::Quat target = engine::QuatFromEuler(Vec3(a, 90.0f, 90.0f));
  // The speed limit smooths sudden drags: at 60 frames per second the tip turns at most 24 degrees
  // a frame.
  tip->SetLocalRotation(engine::RotateTowards(tip->localRotation(), target, kTipTurnPerSecond * dt));
}

void Player::Climb(float dt) {
  _stairsTimer += dt;
  // Taken straight off the balance; a debt tween that is still running keeps the loss, through
  // ApplyTweenedChange.
  _money -= dt * static_cast<float>(climbMoneyLossPerSecond);
  const engine::TrackSample s = Sample();
  const Vec3 move = s.rotation * (_cVec + climbOffset) * (dt * climbSpeed);
  transform().SetPosition(transform().position() + move);
  // A tick for every step of the flight's look that the feet reach.
  _climbRise += move.y;
  const DefaultNamespace::Stairs* stairs = _stairs.get();
  // A rise of zero would keep the loop below from ending.
  if (stairs && stairs->stepRise > 0) {
    // One long frame may pass several steps. With a stepRise of 0.2 and a climb of 0.45, the steps
    // at 0.2 and 0.4 sound and _stepsHeard ends at 3.
    for (; _climbRise >= static_cast<float>(_stepsHeard) * stairs->stepRise; ++_stepsHeard) {
      GameMoments::Raise(GameMoment::StairsStep);
    }
  }
}

// Pose ---------------------------------------------------------------------------------

void Player::TweenRigWeight(engine::RigWeight* rig, float to, float duration, bool holdAtKill) {
  if (!rig) return;
  auto tween = engine::tween::To(
      *rig, [rig] { return rig->weight(); }, [rig](float w) { rig->SetWeight(w); }, to, duration);
  // A tween cut short would leave the weight halfway; this puts it at its target when the tween is
  // killed.
  if (holdAtKill) tween.OnKill([rig, to] { rig->SetWeight(to); });
}

void Player::SetRig() {
  using namespace engine;
  // Must come before the paper's position is read: the kill callback first sets the paper to its
  // old target height, where the new tween then starts.
  _twHold.Kill();
  const float d = _levelStarted ? 0.25f : 0.0f;
  TweenRigWeight(holdRig.get(), _money < 0 ? 1.0f : 0.0f, d, _money < 0);
  // The debt as a share of the scale. At -50000 t is 0.5, so the spine bends 17.5 degrees and
  // shifts back 0.025, and the paper goes to a height of 2.4.
  const float t = Clamp01(_money < 0 ? -_money / kBalanceScale : 0.0f);
  if (Transform* spine = spineOverrideTr.get()) {
    tween::RotateLocal(*spine, Vec3(35.0f * t, 0.0f, 0.0f), 2.0f * d, RotateMode::Shortest);
    tween::MoveLocalZ(*spine, -0.05f * t, 0.5f);
  }
  Transform* paper = paperOverrideTr.get();
  if (!paper) return;
  const float yLerp = 2.7f - 0.6f * t;
  const Vec3 p = paper->localPosition();
  // Just the height is animated; x and z keep the values read above.
  _twHold = tween::FromTo(
                paper->object(), [paper, p](float y) { paper->SetLocalPosition(Vec3(p.x, y, p.z)); }, p.y, yLerp, d)
                .OnKill([paper, p, yLerp] { paper->SetLocalPosition(Vec3(p.x, yLerp, p.z)); });
}

// Debt objects ---------------------------------------------------------------------------

void Player::OnDebtObject(bool isInside, bool onLeft, bool isContinuous, std::int32_t count, bool isCollectable) {
  if (isInside) {
    if (!isCollectable) {
      // The outer limit stays and the inner one moves off the middle: a range of -2 to 2 becomes
      // -2 to -0.5 on the left.
      XPosMinMax = onLeft ? Vec2(CachedXPosMinMax.x, -0.5f) : Vec2(0.5f, CachedXPosMinMax.y);
    }
    // A balance tween still running adds the rest of its change first (its kill callback).
    _twMoneyChange.Kill();
    // The limit applies to the sum, so at -95000 a count of -10000 takes away just 5000.
    const float endCount = std::clamp(_money + static_cast<float>(count), -kBalanceScale, kBalanceScale);
    if (isContinuous) {
      // The SetRig at the end of this method still sees the old balance, so the pose is taken
      // again shortly after the change has begun. The kill callback sets the final one.
      CallLater("SetRig", 0.1f);
      // The tween animates only this object's own change; whatever else changes the
      // balance meanwhile (pickups, climbing) stays added on top.
      const double change = static_cast<double>(endCount) - static_cast<double>(_money);
      _tweenBase = _money;
      _tweenWritten = _money;
      _twMoneyChange =
          engine::tween::FromTo(
              *this, [this](float part) { ApplyTweenedChange(part); }, 0.0f, static_cast<float>(change), 2.0f)
              .OnKill([this, change] {
                // A tween stopped early still delivers its whole change. The part is a total, not
                // a step, so applying it twice adds nothing.
                ApplyTweenedChange(change);
                SetRig();
              });
    } else {
      _money = endCount;
      SetRig();
    }
  }
  // Leaving gives back the full width. Collectables never narrowed it and so leave it alone.
  if (!isInside && !isCollectable) XPosMinMax = CachedXPosMinMax;
  SetRig();
}

void Player::ApplyTweenedChange(double part) {
  // Changes made since the last write belong to the rest of the balance.
  _tweenBase += static_cast<double>(_money) - static_cast<double>(_tweenWritten);
  // With a base of 1000 and a part of -200 the last write was 800. A pickup makes that 900, so the
  // base rises to 1100, and a part of -300 then writes 800.
  _money = static_cast<float>(_tweenBase + part);
  _tweenWritten = _money;
}

// Triggers -----------------------------------------------------------------------------

void Player::OnTriggerEnter(engine::Collider& other) {
  engine::Object& entered = other.object();
  // OnStairs clears _isWalking, so further contacts with stairs are ignored during the climb. The
  // Stairs component is looked for on the parent of the object that was touched.
  if (_isWalking && entered.CompareTag("Stairs")) {
    if (engine::Transform* parent = entered.transform().parent()) {
      if (auto* stairs = parent->object().GetComponent<DefaultNamespace::Stairs>()) OnStairs(*stairs);
    }
  }
  if (!_isWalking && entered.CompareTag("Walk Trigger")) OnWalkTrigger();
  if (entered.CompareTag("Finish")) OnFinish(other);
  if (entered.CompareTag("Money")) OnMoney(other);
}

void Player::OnStairs(DefaultNamespace::Stairs& stairs) {
  _cVec = stairs.Vector();
  SetTrigger("WalkingUpStairs");
  GameMoments::Raise(GameMoment::StairsStep);
  _climbRise = 0;
  // The first step has just been raised above, so Climb waits for a full stepRise before the next.
  _stepsHeard = 1;
  if (engine::DragTranslator* drag = dragTranslator.get()) drag->SetEnabled(false);
  _isWalking = false;
  // Climbing waits until the short move below has put the runner at the foot of the stairs.
  _canMove = false;
  engine::tween::Move(transform(), stairs.transform().position(), 0.05f).OnComplete([this] {
    _canMove = true;
    Offset = Vec2(GetCurrentOffset().x, DefaultYPos);
  });
  // Kept for the step height in Climb and for finding the flight's manager when the runner jumps
  // off.
  _stairs = stairs;
}

void Player::OnWalkTrigger() {
  SetTrigger("Walk");
  const engine::TrackSample s = Sample();
  const float x = GetCurrentOffset(s).x;
  // From the point beside which the runner stands, not from TravelledDistance.
  const float d = computer->CalculateLength(s.percent) + Player::kLandingAhead;
  const engine::TrackSample n = computer->Evaluate(computer->Travel(d));
  const Vec3 landing = n.position + n.rotation * Vec3(x, DefaultYPos, 0.0f);
  // Walk adds to this distance, so it must match the landing point, or the first step after the
  // jump would pull the runner elsewhere on the track.
  TravelledDistance = d;
  _isJumping = true;
  if (DefaultNamespace::Stairs* stairs = _stairs.get()) {
    if (DefaultNamespace::StairsManager* flight = stairs->manager.get()) flight->DisableStairs();
  }
  engine::tween::Jump(transform(), landing, 2.0f, 1, 0.5f).OnComplete([this] { Land(); });
}

void Player::Land() {
  _isJumping = false;
  // Stays false through the jump, so a stairs contact in the air does not start another climb.
  _isWalking = true;
  ShakeLevelCamera(0.15f);
  HapticManager::Play(HapticKind::LightImpact);
  GameMoments::Raise(GameMoment::StairsLanding);
  if (engine::DragTranslator* drag = dragTranslator.get()) {
    // Pending drag is dropped before the translator is enabled again, so that it cannot shift the
    // runner on landing.
    drag->DropPending();
    drag->SetEnabled(true);
  }
  if (!_stairs) engine::LogError("wtf!");
}

void Player::OnMoney(engine::Collider& pickup) {
  _money += static_cast<float>(moneyMoney);
  if (EndScreenController* controller = endScreenController.get()) {
    controller->MoneyCollected(moneyMoney, pickup.object().transform().position());
  }
  SetRig();
}

// Finish line and endings -------------------------------------------------------------------

void Player::OnFinish(engine::Collider& finish) {
  engine::Object& line = finish.object();
  // Set before the chair is looked for, so the runner stops even when there is none.
  _canMove = false;
  if (line.transform().childCount() == 0) {
    engine::LogError("Finish \"" + line.name() + "\" has no chair; the runner stops there");
    moveSpeed = 0;
    return;
  }
  // Taken out before the finish hides, so that the chair stays shown.
  engine::Transform& chair = line.transform().child(0);
  chair.SetParent(nullptr, true);
  _chair = chair;
  // The finish's look goes, except at the deepest debt, where the hanging uses it.
  if (_money > kHangDebt) line.SetActive(false);
  // The balances that lead to no fight send the minions away now. For the others the event is
  // raised with true in FightSteps, once the runner has turned round at the chair.
  if (_money >= 0 || _money <= kFightDebt) OnFight.Raise(false);
  // Removes the collider alone, since in the hanging the finish object itself stays.
  object().world().Destroy(finish);
  if (engine::MultiFingerUpdater* updater = dragUpdater.get()) updater->deltaMultiplier = 0;
  // Among the listeners, the paper stack flies off and the camera rig switches to the end camera.
  OnFinishLine.Raise();
  moveSpeed = 0;
  TweenRigWeight(holdRig.get(), 0.0f, 0.25f, false);
  engine::tween::Move(transform(), chair.position() - Player::kChairApproach, 2.0f).OnComplete([this] {
    OnFinishAnimation();
  });
}

engine::TweenHandle Player::TurnBack() {
  return engine::tween::RotateLocal(transform(), Vec3(0.0f, 180.0f, 0.0f), kTurnBackTime,
                                    engine::RotateMode::Beyond360);
}

void Player::OnFinishAnimation() {
  engine::Trace& trace = object().world().engine().trace();
  // The trace entry is put together only when something receives it.
  if (trace.HasSinks()) trace.Emit("ending", {{"ending", EndingOf(_money)}, {"balance", _money}});
  GameMoments::RaiseEnding(EndingOf(_money));
  if (_money >= 0) {
    TurnBack().OnComplete([this] { SuccessAnimation(); });
    SetTrigger("Sit");
  } else {
    StartRoutine(FailAnimation());
  }
}

void Player::ShowSuccessLevel(std::int32_t level) {
  // An Ending found in the scene takes the level; the star display is used when there is none.
  if (Ending* showcase = _ending.get()) {
    showcase->SpawnObjectsBase(level);
  } else if (EndScreenController* controller = endScreenController.get()) {
    controller->SetStarNumber(level);
  }
}

void Player::SuccessAnimation() {
  // The limits belong to the lower level: 10000 gives 0, 20000 gives 1 and anything above gives 2.
  const std::int32_t level = _money <= kSuccessLevel1 ? 0 : (_money <= kSuccessLevel2 ? 1 : 2);
  ShowSuccessLevel(level);
  engine::Transform* chair = _chair.get();
  // Parented before the two local moves, so that their targets are in the chair's space and the
  // runner turns along with it.
  if (chair) transform().SetParent(chair, true);
  engine::tween::MoveLocalZ(transform(), 0.342f, 0.35f);
  engine::tween::MoveLocalY(transform(), -0.375f, 0.35f);
  HapticManager::Play(HapticKind::MediumImpact);
  if (chair) {
    engine::tween::Rotate(*chair, Vec3(0.0f, 360.0f, 0.0f), 3.0f, engine::RotateMode::Beyond360)
        .SetRelative()
        .SetDelay(0.75f)
        .SetEase(engine::Ease::InOutCubic)
        .OnComplete([this] {
          if (EndScreenController* controller = endScreenController.get()) controller->LevelCompleted(true);
          HapticManager::Play(HapticKind::Success);
        });
  }
  // Runs ahead of the spin's end, which comes at 0.75 + 3 = 3.75 s, and is the one report when
  // there is no chair.
  CallLater("EndLevel", 3.0f);
}

void Player::EndLevel() {
  if (EndScreenController* controller = endScreenController.get()) controller->LevelCompleted(_money >= 0);
}

engine::Task<> Player::FailAnimation() {
  engine::Animator* animator = anim.get();
  // The deepest debt is tested first, because it would also pass the test for jail.
  if (_money <= kHangDebt) {
    if (engine::Transform* chair = _chair.get()) {
      engine::tween::Jump(transform(), chair->position() + Vec3(0, 1, 0), 1.0f, 1, 0.5f).OnComplete([] {
        HapticManager::Play(HapticKind::MediumImpact);
      });
    }
    TurnBack();
    SetTrigger("Hang");
    TweenRigWeight(hangRig.get(), 1.0f, 0.25f, false);
    // The jump and the turn take 0.5 s each, so both are over before the kick begins.
    co_await engine::WaitSeconds{1.0f};
    KickChair();
  } else if (_money <= kFightDebt) {
    // Set before the trigger, so that the number is there when the animator acts on "Sit".
    if (animator) animator->SetInteger("SitEnding", 1);
    TurnBack();
    SetTrigger("Sit");
    co_await GotJailed();
  } else {
    if (animator) animator->SetInteger("SitEnding", 2);
    // The fight starts when the turn is done, so the minions set off towards a runner already
    // facing its final way.
    TurnBack().OnComplete([this] { FightSteps(); });
    SetTrigger("Sit");
  }
}

void Player::FightSteps() {
  OnFight.Raise(true);
  // The lunge ends 2 + 1.75 = 3.75 s after the fight begins, while the minions arrive at 3 s. The
  // level then ends at 5.75 s.
  engine::tween::MoveZ(transform(), 1.0f, 1.75f).SetRelative().SetDelay(2.0f).OnComplete([this] {
    if (engine::Object* hit = hitParticle.get()) hit->SetActive(true);
    CallLater("EndLevel", 2.0f);
  });
}

engine::Task<> Player::GotJailed() {
  co_await engine::WaitSeconds{0.5f};
  engine::Object* cage = jail.get();
  if (!cage) co_return;
  cage->SetActive(true);
  engine::tween::MoveLocalY(cage->transform(), 0.0f, 2.0f).SetEase(engine::Ease::OutBounce).OnComplete([this] {
    if (EndScreenController* controller = endScreenController.get()) controller->LevelCompleted(false);
  });
  // Before the drop reads its start: its local height is now its world height, so the
  // jail falls to the ground and bounces there.
  cage->transform().SetParent(nullptr, true);
}

void Player::KickChair() {
  engine::Transform* leg = legOverrideTr.get();
  if (!leg) return;
  // The leg swings back for 0.5 s and forward for 0.2 s, so the chair is released 0.7 s after the
  // kick begins.
  engine::tween::RotateLocal(*leg, Vec3(-40.0f, 0.0f, 0.0f), 0.5f).OnComplete([this, leg] {
    engine::tween::RotateLocal(*leg, Vec3(20.0f, 0.0f, 0.0f), 0.2f).OnComplete([this] { ReleaseChair(); });
  });
}

void Player::ReleaseChair() {
  using namespace engine;
  if (Transform* chair = _chair.get()) {
    if (auto* body = chair->object().GetComponent<Rigidbody>()) {
      // A kinematic body ignores forces, so this must come before the explosion.
      body->isKinematic = false;
      const float side = object().world().engine().random().Range(0, 2) == 0 ? -1.0f : 1.0f;
      // The blast sits one unit behind the chair and a little to one side. For a chair at (0, 0,
      // 10) and side 1 the centre is (0.25, 0, 9), which pushes it forward and slightly to the
      // left.
      const Vec3 centre = chair->position() - kWorldForward + kWorldRight * 0.25f * side;
      body->AddExplosionForce(1000.0f, centre, 5.0f);
    }
  }
  for (std::size_t i = 0; i < hangRigHandTargets.size(); ++i) {
    Transform* hand = hangRigHandTargets[i].get();
    if (!hand) continue;
    tween::MoveY(*hand, -2.0f, 0.75f).SetRelative();
    // The first hand moves left and any other right, so the arms part as they fall.
    tween::MoveX(*hand, i == 0 ? -0.5f : 0.5f, 0.75f).SetRelative();
    tween::MoveZ(*hand, -1.0f, 0.75f).SetRelative().OnComplete([this] {
      // The animator runs until a hand has finished its 0.75 s fall; turning it off sooner would
      // stop the animation during the drop.
      if (Animator* animator = anim.get()) animator->SetEnabled(false);
      HapticManager::Play(HapticKind::Failure);
    });
    tween::RotateLocal(*hand, Vec3(0.0f, -180.0f, 180.0f), 0.5f);
  }
}

void Player::SetTrigger(std::string_view name) {
  if (engine::Animator* animator = anim.get()) animator->SetTrigger(name);
}
