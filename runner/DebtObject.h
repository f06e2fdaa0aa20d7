#pragma once
// A debt object on the track: adds its own signed amount to the runner's balance at
// once or over 2 s, and while the runner is inside it (unless it is a floating
// collectable) keeps the runner on the object's half of the track.
#include <cstdint>
#include <string_view>

#include "engine/reflect/ObjectTemplate.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/tween/TweenHandle.h"

namespace engine {
class Camera;
}

class EndScreenController;
class GameEngine;
class Player;

class DebtObject : public engine::Behaviour {
 public:
  engine::ObjectTemplate activatedParticle;  // a world effect for a bonus, a HUD popup for a debt
  bool isContinuous = false;
  bool isCollectable = false;
  bool shake = true;
  std::int32_t moneyCount = 0;

  // The collection feedback; also called by name ("DebtCollected").
  void DebtCollected();

  [[nodiscard]] const engine::MethodTable& Methods() const override;
  [[nodiscard]] std::string_view TypeName() const override { return "DebtObject"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  friend struct DebtObjectTestAccess;

  engine::Ref<Player> _player;
  engine::Ref<EndScreenController> _endScreenController;
  engine::Ref<GameEngine> _ge;
  engine::Ref<engine::Camera> _mainCam;
  bool _activated = false;
  bool _onLeft = false;
  bool _isGood = false;
  engine::TweenHandle _twMove;
  engine::TweenHandle _twRotate;
};
