/*
 * Stops game time while the panel is open and lets the player flip three feedback settings. Open
 * and Close work as a pair around the _open flag and the saved time scale. The toggles change
 * FeedbackSettings and then call ShowLabels, which reads all three settings back, so this
 * component holds no copy of them that could go stale.
 */
#include "hud/SettingsPanel.h"

#include "engine/Engine.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "feedback/FeedbackSettings.h"

using DefaultNamespace::FeedbackSetting;
using DefaultNamespace::FeedbackSettings;

namespace {

// Only the panel is registered as required; ShowLabels checks each label and switch before using
// it.
const bool kRegistered = engine::RegisterComponent<SettingsPanel>(
    "SettingsPanel", engine::RequiredField("panel", &SettingsPanel::panel),
    engine::Field("soundLabel", &SettingsPanel::soundLabel), engine::Field("musicLabel", &SettingsPanel::musicLabel),
    engine::Field("hapticsLabel", &SettingsPanel::hapticsLabel), engine::Field("onText", &SettingsPanel::onText),
    engine::Field("offText", &SettingsPanel::offText), engine::Field("soundSwitch", &SettingsPanel::soundSwitch),
    engine::Field("musicSwitch", &SettingsPanel::musicSwitch),
    engine::Field("hapticsSwitch", &SettingsPanel::hapticsSwitch), engine::Field("onColor", &SettingsPanel::onColor),
    engine::Field("offColor", &SettingsPanel::offColor), engine::Field("knobTravel", &SettingsPanel::knobTravel));

}  // namespace

const engine::MethodTable& SettingsPanel::Methods() const {
  // Built on the first call and shared by all instances, so the returned reference stays valid.
  static const engine::MethodTable methods = engine::MethodTable::Of<SettingsPanel>({
      {"Open", &SettingsPanel::Open},
      {"Close", &SettingsPanel::Close},
      {"ToggleSound", &SettingsPanel::ToggleSound},
      {"ToggleMusic", &SettingsPanel::ToggleMusic},
      {"ToggleHaptics", &SettingsPanel::ToggleHaptics},
  });
  return methods;
}

void SettingsPanel::OnEnabled() { ShowLabels(); }

void SettingsPanel::OnDisabled() {
  // A scene that closes with the panel open leaves the game running.
  Close();
}

void SettingsPanel::Open() {
  // A second Open would save the paused scale of 0, and Close would then leave the game frozen.
  if (_open) return;
  _open = true;
  engine::Time& time = object().world().engine().time();
  // Must be read before the scale is set to 0. A game running at 0.5 goes back to 0.5 on Close,
  // not to 1.
  _timeScale = time.timeScale();
  time.SetTimeScale(0);
  ShowLabels();
  if (engine::Object* p = panel.get()) p->SetActive(true);
}

void SettingsPanel::Close() {
  // OnDisabled calls this even if the panel was never opened; without the check it would overwrite
  // the current time scale with a stale one.
  if (!_open) return;
  // Cleared before the panel is hidden, so if hiding it disables this component, the nested Close
  // returns at once.
  _open = false;
  object().world().engine().time().SetTimeScale(_timeScale);
  if (engine::Object* p = panel.get()) p->SetActive(false);
}

void SettingsPanel::ToggleSound() {
  FeedbackSettings::Toggle(FeedbackSetting::Sound);
  ShowLabels();
}

void SettingsPanel::ToggleMusic() {
  FeedbackSettings::Toggle(FeedbackSetting::Music);
  ShowLabels();
}

void SettingsPanel::ToggleHaptics() {
  FeedbackSettings::Toggle(FeedbackSetting::Haptics);
  ShowLabels();
}

void SettingsPanel::ShowLabels() {
  const auto show = [this](const engine::Ref<engine::ui::Text>& label, const engine::Ref<engine::ui::Image>& track,
                           std::string_view name, FeedbackSetting setting) {
    const bool on = FeedbackSettings::IsOn(setting);
    if (engine::ui::Text* text = label.get()) text->text = std::string(name) + " " + (on ? onText : offText);
    engine::ui::Image* image = track.get();
    // The text and the switch are independent: a setting without a switch image still gets its
    // label.
    if (!image) return;
    image->color = on ? onColor : offColor;
    engine::Transform& switchPlace = image->transform();
    // The first child of the switch image is taken as the knob; a switch without children just
    // changes colour.
    if (switchPlace.childCount() > 0) {
      engine::Transform& knob = switchPlace.child(0);
      const engine::Vec3 at = knob.localPosition();
      // x is set outright rather than shifted, so repeated refreshes don't move the knob further.
      // A knobTravel of 20 puts it at 20 for on and -20 for off, with y and z kept.
      knob.SetLocalPosition(engine::Vec3(on ? knobTravel : -knobTravel, at.y, at.z));
    }
  };
  show(soundLabel, soundSwitch, "SOUND", FeedbackSetting::Sound);
  show(musicLabel, musicSwitch, "MUSIC", FeedbackSetting::Music);
  show(hapticsLabel, hapticsSwitch, "HAPTICS", FeedbackSetting::Haptics);
}
