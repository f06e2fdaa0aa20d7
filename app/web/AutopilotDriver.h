#pragma once
// Steers levels with one of the `sim` autopilots while the game runs in real time
// (the page's ?autopilot=NAME): from the tap to start until the level ends, each step
// is given the steering's reports due by the time it reaches. The taps themselves
// stay the player's (or the test's).
#include <cstdint>
#include <memory>
#include <vector>

#include "app/headless/LevelRunner.h"
#include "core/LevelState.h"

namespace engine {
class Engine;
}
namespace Larkspan {
class LevelData;
}

namespace ledgerdash {

class AutopilotDriver {
 public:
  AutopilotDriver(engine::Engine& engine, std::unique_ptr<Steering> steering, float step);
  ~AutopilotDriver();
  AutopilotDriver(const AutopilotDriver&) = delete;
  AutopilotDriver& operator=(const AutopilotDriver&) = delete;

  // Called before each step of the world.
  void BeforeStep();

 private:
  void OnStateChanged(Larkspan::LevelState state, Larkspan::LevelData& level);

  engine::Engine& engine_;
  std::unique_ptr<Steering> steering_;
  float step_;
  bool playing_ = false;
  bool fingerDown_ = false;
  double startTime_ = 0;
  std::int32_t playIndex_ = 0;
  std::vector<engine::TimedPointerReport> due_;
};

}  // namespace ledgerdash
