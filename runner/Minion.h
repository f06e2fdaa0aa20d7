#pragma once
// A minion at the finish: disappears when no fight follows; when the fight begins it
// waits, walks up to the runner and hits.
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/time/Task.h"
#include "engine/scene/Ref.h"

namespace engine {
class Animator;
}

class Player;

class Minion : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> anim;  // triggers "Walk" and "Hit"

  [[nodiscard]] std::string_view TypeName() const override { return "Minion"; }

 protected:
  void OnFirstFrame() override;
  void OnDisabled() override;

 private:
  friend struct MinionTestAccess;

  void OnFightStarted(bool fightActive);
  // One "FightBlow" moment at every punch the hit pose throws, until the end screen
  // covers the fight.
  engine::Task<> Blows();

  engine::Ref<Player> _player;
};
