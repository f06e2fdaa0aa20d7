/*
 * Shows the percentages that the scene loader reports, listening just while the component is
 * enabled.
 */
#include "scenes/LoadingScreen.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/TextFormat.h"
#include "scenes/SceneHandler.h"

namespace Larkspan {

namespace {
const bool kRegistered = engine::RegisterComponent<LoadingScreen>(
    "LoadingScreen", engine::Field("slider", &LoadingScreen::slider), engine::Field("text", &LoadingScreen::text),
    engine::Field("loadingText", &LoadingScreen::loadingText));
}  // namespace

void LoadingScreen::OnEnabled() {
  SceneHandler::LoadingProgress().ProgressChanged.Subscribe(this, &LoadingScreen::OnProgressChanged);
}

// Must mirror OnEnabled: the progress source belongs to the loader's state, not to this screen,
// and would otherwise keep a handler for a screen that is gone.
void LoadingScreen::OnDisabled() {
  SceneHandler::LoadingProgress().ProgressChanged.Unsubscribe(this, &LoadingScreen::OnProgressChanged);
}

// A progress of 42 sets the bar to 0.42 and the label to "Loading...42%" with the default text.
void LoadingScreen::OnProgressChanged(engine::Progress<std::int32_t>& /*sender*/, std::int32_t progress) {
  // A screen whose content lacks the bar or the label still shows the other.
  if (engine::ui::Slider* bar = slider.get()) bar->SetValue(static_cast<float>(progress) / 100.0f);
  if (engine::ui::Text* label = text.get()) {
    label->text = engine::ui::FormatIndexed(kLabelFormat, {loadingText, std::to_string(progress)});
  }
}

}  // namespace Larkspan
