#pragma once
// The ending showcase of a level scene: one random scenery variant is shown when the
// scene starts; the runner's success sequence calls SpawnObjectsBase with its success
// level (0, 1 or 2), which lights that many stars, slides the win objects down and
// reveals one to three showcase objects one after another, each with a burst.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/reflect/ObjectTemplate.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class EndScreenController;
class Player;

class Ending : public engine::Behaviour {
 public:
  engine::ObjectTemplate spawnParticle;
  engine::Ref<engine::Object> winObjectsToMove;
  std::vector<engine::Ref<engine::Object>> objectsToActivate;  // at least three
  std::vector<engine::Ref<engine::Object>> randomObjects;      // at least one

  void SpawnObjectsBase(std::int32_t i);

  [[nodiscard]] std::string_view TypeName() const override { return "Ending"; }

 protected:
  void OnFirstFrame() override;

 private:
  friend struct EndingTestAccess;

  engine::Task<> SpawnObjects(std::int32_t successLevel);

  engine::Ref<EndScreenController> _endScreenController;
  engine::Ref<Player> _player;
};
