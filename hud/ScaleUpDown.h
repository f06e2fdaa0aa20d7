#pragma once
// Pulses its object's scale whenever it is enabled: grows to endScaleValue and
// shrinks back, numberOfLoops times, each cycle taking `duration` seconds.
#include <cstdint>
#include <string_view>

#include "engine/scene/Behaviour.h"

class ScaleUpDown : public engine::Behaviour {
 public:
  // Editor help texts of the fields.
  static constexpr std::string_view kNumberOfLoopsHelp = "1 means 1 complete loop. -1 means endless";
  static constexpr std::string_view kEndScaleValueHelp = "Value is end value";
  static constexpr std::string_view kDurationHelp = "Duration of 1 complete loop";

  std::int32_t numberOfLoops = 1;
  float endScaleValue = 1.1f;
  float duration = 1;

  [[nodiscard]] std::string_view TypeName() const override { return "ScaleUpDown"; }

 protected:
  void OnEnabled() override;
};
