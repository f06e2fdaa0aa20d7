#pragma once
// The level scene's screen-space interface: the tap to start, the in-level HUD and
// the end screen. It starts the level on the first tap and ends it on the first
// result the runner reports.
#include <cstdint>
#include <string_view>

#include "engine/base/Event.h"
#include "engine/base/MathUtil.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class EndScreenController : public engine::Behaviour {
 public:
  // Raised by TappedToStart before the level lifecycle hears of the start.
  engine::Event<> LevelStarted;

  static EndScreenController* Instance();

  engine::Ref<engine::Object> inLevelUIParent;  // optional
  engine::Ref<engine::Object> tapToStartButton;

  // Bound by the content to the tap-to-start control.
  void TappedToStart();
  // Ends the level once per scene.
  void LevelCompleted(bool win);
  // Counts collected money; `position` is where it was collected.
  void MoneyCollected(std::int32_t number, engine::Vec3 position);
  void SetStarNumber(std::int32_t i);

  [[nodiscard]] std::string_view TypeName() const override { return "EndScreenController"; }

 protected:
  void OnCreated() override;

 private:
  friend struct EndScreenControllerTestAccess;

  std::int32_t _countLevel = 0;
  bool _levelEnd = false;
};
