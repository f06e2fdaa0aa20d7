// The engine's components that content files may place, with their fields.
#include "engine/anim/Animator.h"
#include "engine/audio/SoundBank.h"
#include "engine/anim/CharacterCustomization.h"
#include "engine/camera/Camera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/physics/Physics.h"
#include "engine/content/Timeline.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/input/TouchDrag.h"
#include "engine/track/Track.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/visual/internal/VisualTypes.h"
#include "engine/ui/internal/UiTypes.h"

namespace engine {

// Fills the registry passed in with the component types content may place. Each description pairs
// the name and keys used in content with member pointers, so a member can be renamed freely, while
// changing a string breaks content that uses it. Fields named here must be accessible to this
// function; RigWeight's is private, so its friend RegisterAnimTypes registers it.
void RegisterEngineTypes(TypeRegistry& registry) {
  registry.Add(DescribeComponent<BoxCollider>(
      "BoxCollider", Field("isTrigger", &BoxCollider::isTrigger), Field("enabled", &BoxCollider::enabled),
      Field("center", &BoxCollider::center), Field("size", &BoxCollider::size).Above(0)));
  registry.Add(DescribeComponent<SphereCollider>(
      "SphereCollider", Field("isTrigger", &SphereCollider::isTrigger), Field("enabled", &SphereCollider::enabled),
      Field("center", &SphereCollider::center), Field("radius", &SphereCollider::radius).Above(0)));
  registry.Add(DescribeComponent<Camera>("Camera", Field("fieldOfView", &Camera::fieldOfView),
                                         Field("nearClipPlane", &Camera::nearClipPlane),
                                         Field("farClipPlane", &Camera::farClipPlane)));
  // One list per clothing slot, under plural keys; the wardrobe's own slot names are singular
  // apart from pants and shoes.
  registry.Add(DescribeComponent<CharacterCustomization>(
      "CharacterCustomization", Field("hats", &CharacterCustomization::hats),
      Field("shirts", &CharacterCustomization::shirts), Field("pants", &CharacterCustomization::pants),
      Field("shoes", &CharacterCustomization::shoes), Field("accessories", &CharacterCustomization::accessories)));
  registry.Add(DescribeComponent<Timeline>("Timeline", Field("duration", &Timeline::duration),
                                           Field("receiver", &Timeline::receiver), Field("method", &Timeline::method)));
  // The content name drops the namespace: ui::Slider is placed as "Slider" and has to be told
  // apart from other types by that name alone.
  registry.Add(DescribeComponent<ui::Slider>("Slider", Field("value", &ui::Slider::value)));
  registry.Add(DescribeComponent<ui::Text>(
      "Text", Field("text", &ui::Text::text), Field("color", &ui::Text::color), Field("fontSize", &ui::Text::fontSize),
      Field("minFontSize", &ui::Text::minFontSize), Field("outlineColor", &ui::Text::outlineColor),
      Field("outlineWidth", &ui::Text::outlineWidth), Field("shadowColor", &ui::Text::shadowColor),
      Field("shadowOffset", &ui::Text::shadowOffset)));
  // From here each area adds its own types to the same registry. A component belongs either in its
  // area's function, as Animator does in RegisterAnimTypes, or in the list above.
  RegisterTrackTypes(registry);
  RegisterPhysicsTypes(registry);
  RegisterAnimTypes(registry);
  RegisterInputTypes(registry);
  RegisterCameraTypes(registry);
  RegisterVisualTypes(registry);
  ui::RegisterUiTypes(registry);
  audio::RegisterAudioTypes(registry);
  RegisterTweenTypes(registry);
}

}  // namespace engine
