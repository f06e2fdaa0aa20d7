#pragma once
// One flight of stairs; it drops away once the runner has jumped off its top.
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace DefaultNamespace {

class Stairs;

class StairsManager : public engine::Behaviour {
 public:
  std::vector<engine::Ref<Stairs>> stairsList;

  // Every segment sinks 10 units, after 0.2 s, over 0.5 s.
  void DisableStairs();

  [[nodiscard]] std::string_view TypeName() const override { return "StairsManager"; }
};

}  // namespace DefaultNamespace
