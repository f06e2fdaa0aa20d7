#pragma once
// The character's animation state machine as the game sees it: named triggers,
// integers and bools set by game code, an enabled switch for the whole machine, and a
// readable record of everything set, from which tests and the renderer read the state.
//
// The state is derived from triggers: setting a trigger while the machine is enabled
// and shown moves it to the state that `transitions` names for that trigger (the
// trigger's own name when none does) and consumes the trigger. A trigger set while
// the machine is off stays pending and is taken when it is switched on again.
// Every set also goes into the trace as a record of kind "anim" when someone listens.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class TypeRegistry;

// In content: {"trigger": "Sit", "state": "Sitting"}, or with a condition on an
// integer: {"trigger": "Sit", "integer": "SitEnding", "equals": 1, "state": "Jailed"}.
// The first transition of the trigger whose condition holds wins.
struct AnimatorTransition {
  std::string trigger;
  std::string state;
  std::string integer;  // empty: no condition
  std::int32_t equals = 0;
};
void from_json(const Json& json, AnimatorTransition& transition);

enum class AnimatorParameterKind : std::int32_t { Trigger, Integer, Bool };

// One set of a parameter, in the order they were made.
struct AnimatorRecord {
  AnimatorParameterKind kind = AnimatorParameterKind::Trigger;
  std::string name;
  std::int32_t value = 0;  // integers; bools as 0 or 1; triggers 1
  std::int64_t frame = 0;  // the engine frame in which it was set
};

class Animator : public Behaviour {
 public:
  // The state before any trigger.
  std::string defaultState = "Idle";
  std::vector<AnimatorTransition> transitions;

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetInteger(std::string_view name, std::int32_t value);
  // 0 for an integer never set.
  [[nodiscard]] std::int32_t GetInteger(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  [[nodiscard]] bool GetBool(std::string_view name) const;

  // The machine's current state name.
  [[nodiscard]] const std::string& state() const;
  // The trigger that led to the current state; empty before any.
  [[nodiscard]] const std::string& lastTrigger() const { return lastTrigger_; }
  // Triggers set but not yet taken (the machine was off).
  [[nodiscard]] bool IsTriggerPending(std::string_view name) const;
  // Every set, oldest first.
  [[nodiscard]] const std::vector<AnimatorRecord>& records() const { return records_; }
  // The names of the triggers set, oldest first (taken or not).
  [[nodiscard]] std::vector<std::string> TriggersSet() const;

  [[nodiscard]] std::string_view TypeName() const override { return "Animator"; }

 protected:
  void OnEnabled() override;

 private:
  struct Value {
    std::string name;
    std::int32_t value = 0;
  };
  void Record(AnimatorParameterKind kind, std::string_view name, std::int32_t value);
  void TakePendingTriggers();
  void Enter(std::string_view trigger);

  std::vector<Value> integers_;
  std::vector<Value> bools_;
  std::vector<std::string> pending_;
  std::vector<AnimatorRecord> records_;
  std::string state_;
  std::string lastTrigger_;
  bool stateSet_ = false;
};

// An IK rig's weight: how much the rig's pose overrides the animation, 0 to 1.
class RigWeight : public Component {
 public:
  // Clamped to 0..1; a value that is not a number counts as 0.
  void SetWeight(float weight);
  [[nodiscard]] float weight() const;

  [[nodiscard]] std::string_view TypeName() const override { return "RigWeight"; }

 private:
  friend void RegisterAnimTypes(TypeRegistry& registry);
  float weight_ = 1.0f;
};

// Registers Animator ("defaultState", "transitions") and RigWeight ("weight").
void RegisterAnimTypes(TypeRegistry& registry);

}  // namespace engine
