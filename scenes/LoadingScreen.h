#pragma once
// Lives in the loading screen scene. While enabled it shows the loader's loading
// percentage as a progress bar and a label: "Loading..." followed by the number and
// a percent sign.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/time/Progress.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace Larkspan {

class LoadingScreen : public engine::Behaviour {
 public:
  static constexpr const char* kLabelFormat = "{0}{1}%";

  engine::Ref<engine::ui::Slider> slider;
  engine::Ref<engine::ui::Text> text;
  std::string loadingText = "Loading...";

  [[nodiscard]] std::string_view TypeName() const override { return "LoadingScreen"; }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend struct LoadingScreenTestAccess;
  void OnProgressChanged(engine::Progress<std::int32_t>& sender, std::int32_t progress);
};

}  // namespace Larkspan
