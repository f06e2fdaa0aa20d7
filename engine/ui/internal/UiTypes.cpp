// The UI model's components that content files may place, with their fields. Text
// and Slider are registered with the engine's other types.
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/internal/SafeArea.h"
#include "engine/ui/UiEventTrigger.h"
#include "engine/ui/internal/UiTypes.h"

namespace engine::ui {

// Builds one description per component and hands it to the registry: the string is the component's
// or field's name there, and the member pointer ties that name to the C++ member. The compiler
// checks the pointers but not the strings, so renaming a member breaks the build here, while a
// misspelt string still compiles.
void RegisterUiTypes(TypeRegistry& registry) {
  registry.Add(DescribeComponent<Canvas>("Canvas", Field("referenceResolution", &Canvas::referenceResolution),
                                         Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight),
                                         Field("screenMatchMode", &Canvas::screenMatchMode)));
  // Described by name alone: with no Field entries, this description exposes none of its members.
  registry.Add(DescribeComponent<SafeArea>("SafeArea"));
  registry.Add(DescribeComponent<RectPlacement>(
      "RectPlacement", Field("anchorMin", &RectPlacement::anchorMin), Field("anchorMax", &RectPlacement::anchorMax),
      Field("pivot", &RectPlacement::pivot), Field("sizeDelta", &RectPlacement::sizeDelta)));
  // A member added to Image is not part of this description until it gets its own Field entry
  // here.
  registry.Add(DescribeComponent<Image>(
      "Image", Field("sprite", &Image::sprite), Field("color", &Image::color), Field("fillMethod", &Image::fillMethod),
      Field("fillOrigin", &Image::fillOrigin), Field("fillClockwise", &Image::fillClockwise),
      Field("fillAmount", &Image::fillAmount), Field("fillMinimum", &Image::fillMinimum), Field("shape", &Image::shape),
      Field("cornerRadius", &Image::cornerRadius), Field("outlineWidth", &Image::outlineWidth),
      Field("outlineColor", &Image::outlineColor), Field("shadowColor", &Image::shadowColor),
      Field("shadowOffset", &Image::shadowOffset), Field("shadowSoftness", &Image::shadowSoftness)));
  // `hasArgument` and `argument` are described as two separate fields, so each one is named on its
  // own.
  registry.Add(DescribeComponent<Button>("Button", Field("interactable", &Button::interactable),
                                         Field("target", &Button::target), Field("method", &Button::method),
                                         Field("hasArgument", &Button::hasArgument),
                                         Field("argument", &Button::argument), Field("clickCue", &Button::clickCue)));
  // Carries a name and no fields, like SafeArea above.
  registry.Add(DescribeComponent<UiEventTrigger>("UiEventTrigger"));
}

}  // namespace engine::ui
