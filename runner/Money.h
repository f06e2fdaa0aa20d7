#pragma once
// A money pickup: bobs and spins until the runner touches it, then plays its effect
// and disappears. The runner adds the amount itself, on the tag "Money".
#include <string_view>

#include "engine/reflect/ObjectTemplate.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/tween/TweenHandle.h"

class EndScreenController;
class Player;

class Money : public engine::Behaviour {
 public:
  engine::ObjectTemplate collectedParticle;

  [[nodiscard]] std::string_view TypeName() const override { return "Money"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  friend struct MoneyTestAccess;

  engine::Ref<EndScreenController> _endScreenController;  // not read
  engine::Ref<Player> _player;
  engine::TweenHandle _twMove;
  engine::TweenHandle _twRotate;
};
