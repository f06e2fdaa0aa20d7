/*
 * Turns level state changes into a playing window and, before each world step inside it, feeds the
 * steering's due reports to the engine's pointer input. Started opens the window, Ended or Loaded
 * closes it, and the next BeforeStep lifts a finger still down.
 */
#include "app/web/AutopilotDriver.h"

#include "core/Game.h"
#include "engine/Engine.h"

namespace ledgerdash {

AutopilotDriver::AutopilotDriver(engine::Engine& engine, std::unique_ptr<Steering> steering, float step)
    : engine_(engine), steering_(std::move(steering)), step_(step) {
  Larkspan::Game::LevelData().StateChanged.Subscribe(this, &AutopilotDriver::OnStateChanged);
}

AutopilotDriver::~AutopilotDriver() {
  Larkspan::Game::LevelData().StateChanged.Unsubscribe(this, &AutopilotDriver::OnStateChanged);
}

void AutopilotDriver::OnStateChanged(Larkspan::LevelState state, Larkspan::LevelData& /*level*/) {
  if (state == Larkspan::LevelState::Started) {
    playing_ = true;
    startTime_ = engine_.time().time();
    steering_->BeginLevel(++playIndex_);
  } else if (state == Larkspan::LevelState::Ended || state == Larkspan::LevelState::Loaded) {
    playing_ = false;
  }
}

void AutopilotDriver::BeforeStep() {
  engine::PointerInput& input = engine_.input();
  if (!playing_) {
    // The steering finger lifts once the level is over.
    if (fingerDown_) {
      // When the input no longer knows finger 0 there is nothing to release, but the flag is still
      // cleared.
      if (const engine::Pointer* finger = input.Find(0)) input.Release(0, finger->position);
      fingerDown_ = false;
    }
    return;
  }
  // The coming step's length is added because the clock has not advanced yet: start 10, clock 10.5
  // and step 0.02 give 0.52.
  const double levelTime = engine_.time().time() + step_ - startTime_;
  due_.clear();
  steering_->Steer(levelTime, due_);
  for (const engine::TimedPointerReport& report : due_) {
    engine::Feed(report, input, engine_.screen());
    if (report.phase == engine::PointerPhase::Down) fingerDown_ = true;
    if (report.phase == engine::PointerPhase::Up) fingerDown_ = false;
  }
}

}  // namespace ledgerdash
