/*
 * Turns the configured fields of a behaviour into one live tween and controls it through a stored
 * handle. Play, called by code, by name or at the first frame with autoPlay, builds the tween when
 * no live one exists; the other controls act on that handle and do nothing while it is empty. The
 * fields are read only in Build, so a change to them shows after the tween has been killed and
 * played again. OnDestroyed kills the tween, because its completion callback points back to this
 * behaviour.
 */
#include "engine/tween/TweenAnimation.h"

#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/tween/ColorTarget.h"
#include "engine/tween/Tweens.h"

namespace engine {

namespace {

// Returns the first live component that also implements ColorTarget, or null. ColorTarget is not a
// Component, so only a dynamic_cast can tell.
ColorTarget* FindColorTarget(const Object& object) {
  for (const auto& c : object.components()) {
    if (auto* found = dynamic_cast<ColorTarget*>(c.get()); found && c->IsAlive()) return found;
  }
  return nullptr;
}

// Takes the array by reference so that its size is deduced. The scan compares whole names, case
// included, and gives nullopt when none matches.
template <class T, std::size_t N>
std::optional<T> Lookup(const std::pair<std::string_view, T> (&names)[N], std::string_view name) {
  for (const auto& [n, value] : names) {
    if (n == name) return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<TweenAnimationType> TweenAnimationTypeFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, TweenAnimationType> kNames[] = {
      {"Move", TweenAnimationType::Move},     {"LocalMove", TweenAnimationType::LocalMove},
      {"Rotate", TweenAnimationType::Rotate}, {"LocalRotate", TweenAnimationType::LocalRotate},
      {"Scale", TweenAnimationType::Scale},   {"Color", TweenAnimationType::Color},
      {"Fade", TweenAnimationType::Fade},
  };
  return Lookup(kNames, name);
}

std::optional<LoopType> LoopTypeFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, LoopType> kNames[] = {
      {"Restart", LoopType::Restart}, {"Yoyo", LoopType::Yoyo}, {"Incremental", LoopType::Incremental}};
  return Lookup(kNames, name);
}

std::optional<RotateMode> RotateModeFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, RotateMode> kNames[] = {{"Shortest", RotateMode::Shortest},
                                                                       {"Beyond360", RotateMode::Beyond360}};
  return Lookup(kNames, name);
}

// The table holds member pointers, not an instance, so one static table serves every
// TweenAnimation. The strings are the names callers use and must stay as they are when a method is
// renamed.
const MethodTable& TweenAnimation::Methods() const {
  static const MethodTable table = MethodTable::Of<TweenAnimation>({
      {"Play", &TweenAnimation::Play},
      {"Pause", &TweenAnimation::Pause},
      {"Rewind", &TweenAnimation::Rewind},
      {"Restart", &TweenAnimation::Restart},
      {"Complete", &TweenAnimation::Complete},
      {"Kill", &TweenAnimation::Kill},
  });
  return table;
}

// Creates the tween for animationType, links its lifetime, then applies the shared options. An
// empty handle comes back when the target or this behaviour is no longer alive, or when a colour
// tween finds no ColorTarget; Play on it does nothing, and the next Play tries again.
TweenHandle TweenAnimation::Build() {
  Object* animated = target ? target.get() : &object();
  if (!animated || !animated->IsAlive() || !IsAlive()) return {};
  Transform& node = animated->transform();
  TweenHandle h;
  switch (animationType) {
    case TweenAnimationType::Move: h = tween::Move(node, endValueV3, duration); break;
    case TweenAnimationType::LocalMove: h = tween::MoveLocal(node, endValueV3, duration); break;
    case TweenAnimationType::Rotate: h = tween::Rotate(node, endValueV3, duration, rotateMode); break;
    case TweenAnimationType::LocalRotate: h = tween::RotateLocal(node, endValueV3, duration, rotateMode); break;
    case TweenAnimationType::Scale:
      h = uniformScale ? tween::Scale(node, endValueFloat, duration) : tween::Scale(node, endValueV3, duration);
      break;
    case TweenAnimationType::Color:
    case TweenAnimationType::Fade: {
      ColorTarget* colored = FindColorTarget(*animated);
      if (!colored) {
        LogWarning("TweenAnimation on \"" + object().name() + "\": \"" + animated->name() + "\" has no colour");
        return {};
      }
      if (animationType == TweenAnimationType::Color) {
        // Tweens the whole colour, alpha included, whereas Fade below changes alpha alone.
        h = tween::To([colored] { return colored->TweenColor(); }, [colored](Color c) { colored->SetTweenColor(c); },
                      endValueColor, duration);
      } else {
        h = tween::To([colored] { return colored->TweenColor().a; },
                      [colored](float a) {
                        // Reads the current colour at every step, so that changes made to red,
                        // green and blue during the fade are kept.
                        Color c = colored->TweenColor();
                        c.a = a;
                        colored->SetTweenColor(c);
                      },
                      endValueFloat, duration);
      }
      // The lambdas hold a raw pointer to the component, so the tween has to die with that
      // component and not merely with its object. The cast cannot fail, since FindColorTarget got
      // the pointer from a component.
      h.SetLink(*dynamic_cast<Component*>(colored));
      break;
    }
  }
  // On its own object the tween is bound to this behaviour, which dies with the object
  // too; on another object it is bound to that object and killed when this one goes.
  if (animated == &object() && animationType != TweenAnimationType::Color &&
      animationType != TweenAnimationType::Fade) {
    // A tween has a single link and a new one replaces it. Colour tweens are left out because they
    // would lose the link to their colour component.
    h.SetLink(*this);
  }
  // SetDelay turns a negative delay into 0, and SetLoops turns 0 loops into 1 and any negative
  // count into endless.
  return h.SetDelay(delay)
      .SetEase(easeType)
      .SetLoops(loops, loopType)
      .SetRelative(isRelative)
      .SetAutoKill(autoKill)
      .SetUnscaledTime(ignoreTimeScale)
      .OnComplete([this] { onComplete.Raise(); });
}

// Resumes a paused tween, but a completed one that was kept stays at its end until Rewind or
// Restart. With autoKill the finished tween is gone, so Play builds a new one from the current
// fields.
void TweenAnimation::Play() {
  if (!runtime_.tween.IsActive()) runtime_.tween = Build();
  runtime_.tween.Play();
}

void TweenAnimation::Pause() { runtime_.tween.Pause(); }

void TweenAnimation::Rewind() { runtime_.tween.Rewind(true); }

// A newly built tween already starts at the beginning with its delay, so Play is enough when none
// is live.
void TweenAnimation::Restart() {
  if (!runtime_.tween.IsActive()) {
    Play();
    return;
  }
  runtime_.tween.Restart(true);
}

// Before the first Play there is no tween to finish, so onComplete is not raised.
void TweenAnimation::Complete() { runtime_.tween.Complete(); }

void TweenAnimation::Kill() { runtime_.tween.Kill(); }

// Building waits for the first frame, so fields set between creation and then still count.
void TweenAnimation::OnFirstFrame() {
  if (autoPlay) Play();
}

// Needed above all for a tween on another object, which could otherwise outlive this behaviour and
// raise onComplete through a dangling pointer.
void TweenAnimation::OnDestroyed() { runtime_.tween.Kill(); }

// The strings are the keys content uses for the fields. onComplete is not among them.
void RegisterTweenTypes(TypeRegistry& registry) {
  using T = TweenAnimation;
  registry.Add(DescribeComponent<T>(
      "TweenAnimation", Field("animationType", &T::animationType), Field("target", &T::target),
      Field("duration", &T::duration), Field("delay", &T::delay), Field("easeType", &T::easeType),
      Field("loops", &T::loops), Field("loopType", &T::loopType), Field("isRelative", &T::isRelative),
      Field("autoPlay", &T::autoPlay), Field("autoKill", &T::autoKill), Field("ignoreTimeScale", &T::ignoreTimeScale),
      Field("rotateMode", &T::rotateMode), Field("uniformScale", &T::uniformScale),
      Field("endValueFloat", &T::endValueFloat), Field("endValueV3", &T::endValueV3),
      Field("endValueColor", &T::endValueColor)));
}

}  // namespace engine
