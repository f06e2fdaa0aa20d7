#pragma once
// An editor-configured tween: a behaviour whose fields describe one tween of its
// object (or of `target`). The content sets the fields by name; code plays and
// rewinds it. The tween is built from the fields on the first Play (or at the first
// frame with autoPlay) and kept after completion unless autoKill is set, so it can
// be rewound and played again. It dies with the behaviour and with its target.
#include <optional>
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/base/Color.h"
#include "engine/base/Event.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"
#include "engine/tween/internal/TweenKinds.h"

namespace engine {

enum class TweenAnimationType {
  Move,         // world position to endValueV3
  LocalMove,    // local position to endValueV3
  Rotate,       // world rotation to the Euler angles endValueV3
  LocalRotate,  // local rotation to the Euler angles endValueV3
  Scale,        // local scale to endValueV3, or uniformly to endValueFloat with uniformScale
  Color,        // the target's colour (a ColorTarget component) to endValueColor
  Fade,         // the alpha of the target's colour to endValueFloat
};

// Names as written in content ("LocalMove", "Yoyo", "Beyond360", ...).
std::optional<TweenAnimationType> TweenAnimationTypeFromName(std::string_view name);
std::optional<LoopType> LoopTypeFromName(std::string_view name);
std::optional<RotateMode> RotateModeFromName(std::string_view name);

class TypeRegistry;

class TweenAnimation : public Behaviour {
 public:
  // Editor fields.
  TweenAnimationType animationType = TweenAnimationType::Scale;
  Ref<Object> target;  // the animated object; this behaviour's own when empty
  float duration = 1;
  float delay = 0;
  Ease easeType = Ease::Default;
  int loops = 1;  // plays in all; -1 endless
  LoopType loopType = LoopType::Restart;
  bool isRelative = false;
  bool autoPlay = true;
  bool autoKill = false;
  bool ignoreTimeScale = false;
  RotateMode rotateMode = RotateMode::Shortest;
  bool uniformScale = false;
  float endValueFloat = 0;
  Vec3 endValueV3{0.0f};
  engine::Color endValueColor = engine::Color::White();
  Event<> onComplete;

  // Builds the tween when there is none, then plays it from where it stands.
  void Play();
  void Pause();
  // Back to the start values (and the delay), paused.
  void Rewind();
  // From the start, with the delay.
  void Restart();
  void Complete();
  void Kill();

  [[nodiscard]] bool IsPlaying() const { return runtime_.tween.IsPlaying(); }
  [[nodiscard]] bool IsComplete() const { return runtime_.tween.IsComplete(); }
  [[nodiscard]] const TweenHandle& tween() const { return runtime_.tween; }

  [[nodiscard]] std::string_view TypeName() const override { return "TweenAnimation"; }
  [[nodiscard]] const MethodTable& Methods() const override;

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  TweenHandle Build();

  // A copy of the behaviour starts without a tween.
  struct Runtime {
    TweenHandle tween;
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }
  };
  Runtime runtime_;
};

// Registers TweenAnimation as a content type, its enumerations as integers.
void RegisterTweenTypes(TypeRegistry& registry);

}  // namespace engine
