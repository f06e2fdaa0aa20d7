#pragma once
// Starts the outside services the game reports to and reports every level to the
// analytics service: its start, its result and how long it was played. Its object
// survives scene loads, so one handler serves the whole run.
#include <string>
#include <string_view>

#include "core/LevelData.h"
#include "core/LevelState.h"
#include "engine/scene/Behaviour.h"

class SDKHandler : public engine::Behaviour {
 public:
  // The analytics service's key for this app: content, never written anywhere.
  std::string ANALYTICS_API_KEY;
  // Where the events are sent ("https://host[:port]"); empty: they stay on the device.
  std::string ANALYTICS_COLLECTOR;

  [[nodiscard]] std::string_view TypeName() const override { return "SDKHandler"; }

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnFirstFrame() override;

 private:
  friend struct SDKHandlerTestAccess;

  void OnStateChanged(Larkspan::LevelState state, Larkspan::LevelData& data);
};
