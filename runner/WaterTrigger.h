#pragma once
// A water volume: anything that falls in splashes, is removed and ends the level
// as lost.
#include <string_view>

#include "engine/reflect/ObjectTemplate.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class EndScreenController;

class WaterTrigger : public engine::Behaviour {
 public:
  engine::ObjectTemplate splashParticle;

  [[nodiscard]] std::string_view TypeName() const override { return "WaterTrigger"; }

 protected:
  void OnFirstFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::Ref<EndScreenController> _endScreenController;
};
