#pragma once
// The HUD's settings: a gear button opens a small panel with three toggles (sound,
// music, haptics, kept in the settings store); the game is paused while it is open.
// Content binds the buttons to Open, Close, ToggleSound, ToggleMusic, ToggleHaptics.
#include <string>
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/base/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class SettingsPanel : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> panel;  // shown while open
  engine::Ref<engine::ui::Text> soundLabel;
  engine::Ref<engine::ui::Text> musicLabel;
  engine::Ref<engine::ui::Text> hapticsLabel;
  std::string onText = "ON";
  std::string offText = "OFF";
  // Each toggle's switch: its track takes the colour of the state, and its knob (the
  // track's first child) stands at the right when on and at the left when off.
  engine::Ref<engine::ui::Image> soundSwitch;
  engine::Ref<engine::ui::Image> musicSwitch;
  engine::Ref<engine::ui::Image> hapticsSwitch;
  engine::Color onColor{0.235f, 0.796f, 0.353f, 1.0f};
  engine::Color offColor{0.62f, 0.64f, 0.7f, 1.0f};
  float knobTravel = 40;  // reference pixels from the track's middle

  void Open();
  void Close();
  void ToggleSound();
  void ToggleMusic();
  void ToggleHaptics();
  [[nodiscard]] bool IsOpen() const { return _open; }

  [[nodiscard]] std::string_view TypeName() const override { return "SettingsPanel"; }
  [[nodiscard]] const engine::MethodTable& Methods() const override;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  void ShowLabels();

  bool _open = false;
  float _timeScale = 1;  // the game's time scale before the panel paused it
};
