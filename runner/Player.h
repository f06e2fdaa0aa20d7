#pragma once
// The runner: carries its object along the level's track from the first tap, keeps
// the sideways position the finger drag gives it, holds the money balance and poses
// the character by it. Its trigger volume reacts to stairs, the walk trigger at their
// top, money pickups and the finish line, where the balance picks the ending.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/base/Event.h"
#include "engine/base/MathUtil.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/time/Task.h"
#include "engine/tween/TweenHandle.h"

namespace engine {
class Animator;
class AxisConstraint;
class DragTranslator;
class MultiFingerUpdater;
class RigWeight;
class Track;
struct TrackSample;
}  // namespace engine

namespace DefaultNamespace {
class Stairs;
}

class EndScreenController;
class Ending;
class GameEngine;

class Player : public engine::Behaviour {
 public:
  // Raised once, when the runner enters the finish volume.
  engine::Event<> OnFinishLine;
  // Raised at the finish with false when no fight follows, with true when it begins.
  engine::Event<bool> OnFight;

  static Player* Instance();

  // After the walk trigger the runner lands this far past the point beside which it stands.
  static constexpr float kLandingAhead = 4.5f;
  // From the finish line the runner walks to the chair's place less this world vector.
  static constexpr engine::Vec3 kChairApproach{0.0f, 0.0f, 1.0f};

  engine::Ref<engine::Track> computer;
  engine::Vec2 XPosMinMax{-2.0f, 2.0f};  // smallest and largest sideways offset
  engine::Ref<GameEngine> ge;            // not read: shakes go through GameEngine::Instance
  engine::Ref<EndScreenController> endScreenController;
  engine::Ref<engine::AxisConstraint> axisConstraint;  // not read
  engine::Ref<engine::MultiFingerUpdater> dragUpdater;
  engine::Ref<engine::DragTranslator> dragTranslator;
  engine::Ref<engine::Animator> anim;
  std::int32_t startMoney = 0;
  float moveSpeed = 0;
  std::int32_t moneyMoney = 0;
  engine::Ref<engine::Object> jail;
  engine::Ref<engine::Object> hitParticle;
  engine::Ref<engine::RigWeight> holdRig;
  engine::Ref<engine::RigWeight> hangRig;
  engine::Ref<engine::Transform> spineOverrideTr;
  engine::Ref<engine::Transform> paperOverrideTr;
  engine::Ref<engine::Transform> legOverrideTr;
  engine::Ref<engine::Transform> tipTwistTr;
  std::vector<engine::Ref<engine::Transform>> hangRigHandTargets;
  float climbSpeed = 1;
  engine::Vec3 climbOffset{0.0f};
  std::int32_t climbMoneyLossPerSecond = 10;

  // The balance; negative is debt.
  [[nodiscard]] float Money() const { return _money; }

  // Called by a debt object: inside at its first entry, outside at every exit.
  void OnDebtObject(bool isInside, bool onLeft, bool isContinuous, std::int32_t count, bool isCollectable);
  // Poses the character by the balance. Also called by name ("SetRig").
  void SetRig();
  // Reports the level's result by the balance. Also called by name ("EndLevel").
  void EndLevel();

  [[nodiscard]] const engine::MethodTable& Methods() const override;
  [[nodiscard]] std::string_view TypeName() const override { return "Player"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnDisabled() override;
  void OnLateUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  friend struct PlayerTestAccess;

  void LevelStarted();
  [[nodiscard]] engine::TrackSample Sample() const;
  [[nodiscard]] engine::Vec2 GetCurrentOffset() const;
  [[nodiscard]] engine::Vec2 GetCurrentOffset(const engine::TrackSample& sample) const;
  void Walk(float dt);
  void Climb(float dt);
  void TwistTip(float dt);
  // Sets the balance to the rest of it plus `part` of the running balance tween's change.
  void ApplyTweenedChange(double part);

  void OnStairs(DefaultNamespace::Stairs& stairs);
  void OnWalkTrigger();
  void Land();
  void OnFinish(engine::Collider& finish);
  void OnMoney(engine::Collider& pickup);

  void OnFinishAnimation();
  void SuccessAnimation();
  engine::Task<> FailAnimation();
  engine::Task<> GotJailed();
  void FightSteps();
  void KickChair();
  void ReleaseChair();
  engine::TweenHandle TurnBack();
  void ShowSuccessLevel(std::int32_t level);
  void SetTrigger(std::string_view name);
  void TweenRigWeight(engine::RigWeight* rig, float to, float duration, bool holdAtKill);

  engine::Vec2 Offset{0.0f};
  engine::Vec2 CachedXPosMinMax{0.0f};
  float DefaultYPos = 0;
  float TravelledDistance = 0;
  engine::Ref<Ending> _ending;  // the level's showcase; without one the success level goes to the stars
  engine::Ref<engine::Transform> _chair;
  bool _levelStarted = false;
  engine::TweenHandle _twMoneyChange;
  double _tweenBase = 0;    // the balance without the running tween's part
  float _tweenWritten = 0;  // the balance the tween last wrote
  engine::TweenHandle _twHold;
  engine::TweenHandle _twDown;  // never assigned
  float _money = 0;
  bool _isWalking = true;
  bool _isJumping = false;
  bool _canMove = true;
  engine::Vec3 _cVec{0.0f};
  float _stairsTimer = 0;
  float _climbRise = 0;  // height climbed on this flight
  int _stepsHeard = 1;   // steps of this flight heard so far
  engine::Ref<DefaultNamespace::Stairs> _stairs;
};
