#pragma once
// The runner: carries its object along the level's track from the first tap, keeps
// the sideways position the finger drag gives it, holds the money balance and poses
// the character by it.
#include <cstdint>
#include <string_view>

#include "engine/base/Event.h"
#include "engine/scene/Behaviour.h"

class Player : public engine::Behaviour {
 public:
  // Raised once, when the runner enters the finish volume.
  engine::Event<> OnFinishLine;
  // Raised at the finish with false when no fight follows, with true when it begins.
  engine::Event<bool> OnFight;

  static Player* Instance();

  std::int32_t startMoney = 0;

  // The balance; negative is debt.
  [[nodiscard]] float Money() const { return _money; }

  [[nodiscard]] std::string_view TypeName() const override { return "Player"; }

 protected:
  void OnCreated() override;

 private:
  friend struct PlayerTestAccess;

  float _money = 0;
};
