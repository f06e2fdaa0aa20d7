#pragma once
// The HUD's settings: a gear button opens a small panel with three toggles (sound,
// music, haptics, kept in the settings store); the game is paused while it is open.
// Content binds the buttons to Open, Close, ToggleSound, ToggleMusic, ToggleHaptics.
#include <string>
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

class SettingsPanel : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> panel;  // shown while open
  engine::Ref<engine::ui::Text> soundLabel;
  engine::Ref<engine::ui::Text> musicLabel;
  engine::Ref<engine::ui::Text> hapticsLabel;
  std::string onText = "ON";
  std::string offText = "OFF";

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
