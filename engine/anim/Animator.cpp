/*
 * Derives a character's state from the triggers set on it. SetTrigger records the set, queues the
 * name and lets TakePendingTriggers hand it to Enter, which picks the state; while the machine is
 * off the queue waits for OnEnabled. Integers count only as conditions at the moment a trigger is
 * taken, so they have to be set first, and bools don't affect the state.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/run/RunContext.h"
#include "engine/base/Trace.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

namespace {

std::string_view KindName(AnimatorParameterKind kind) {
  switch (kind) {
    case AnimatorParameterKind::Trigger: return "trigger";
    case AnimatorParameterKind::Integer: return "integer";
    case AnimatorParameterKind::Bool: return "bool";
  }
  return "trigger";
}

}  // namespace

void from_json(const Json& json, AnimatorTransition& transition) {
  transition.trigger = json.at("trigger").get<std::string>();
  transition.state = json.at("state").get<std::string>();
  transition.integer = json.value("integer", std::string());
  transition.equals = json.value("equals", std::int32_t{0});
}

// The record is kept even when nobody listens to the trace, and the list grows with each set.
void Animator::Record(AnimatorParameterKind kind, std::string_view name, std::int32_t value) {
  RunContext& engine = object().world().context();
  records_.push_back({kind, std::string(name), value, engine.time().frameCount()});
  Trace& trace = engine.trace();
  if (trace.HasSinks()) {
    trace.Emit("anim", {{"object", object().name()}, {"param", name}, {"type", KindName(kind)}, {"value", value}});
  }
}

void Animator::SetTrigger(std::string_view name) {
  Record(AnimatorParameterKind::Trigger, name, 1);
  // A name waits at most once, though each set is recorded. Setting it again doesn't move it to
  // the back.
  if (std::find(pending_.begin(), pending_.end(), name) == pending_.end()) pending_.emplace_back(name);
  TakePendingTriggers();
}

void Animator::ResetTrigger(std::string_view name) { std::erase(pending_, name); }

bool Animator::IsTriggerPending(std::string_view name) const {
  return std::find(pending_.begin(), pending_.end(), name) != pending_.end();
}

void Animator::SetInteger(std::string_view name, std::int32_t value) {
  Record(AnimatorParameterKind::Integer, name, value);
  for (Value& v : integers_) {
    if (v.name == name) {
      v.value = value;
      return;
    }
  }
  integers_.push_back({std::string(name), value});
}

std::int32_t Animator::GetInteger(std::string_view name) const {
  for (const Value& v : integers_) {
    if (v.name == name) return v.value;
  }
  return 0;
}

void Animator::SetBool(std::string_view name, bool value) {
  Record(AnimatorParameterKind::Bool, name, value ? 1 : 0);
  for (Value& v : bools_) {
    if (v.name == name) {
      v.value = value ? 1 : 0;
      return;
    }
  }
  bools_.push_back({std::string(name), value ? 1 : 0});
}

bool Animator::GetBool(std::string_view name) const {
  for (const Value& v : bools_) {
    if (v.name == name) return v.value != 0;
  }
  return false;
}

// A flag, not an empty state_, marks that a trigger was taken; until then changes to defaultState
// show through.
const std::string& Animator::state() const { return stateSet_ ? state_ : defaultState; }

std::vector<std::string> Animator::TriggersSet() const {
  std::vector<std::string> names;
  for (const AnimatorRecord& r : records_) {
    if (r.kind == AnimatorParameterKind::Trigger) names.push_back(r.name);
  }
  return names;
}

void Animator::OnEnabled() { TakePendingTriggers(); }

void Animator::TakePendingTriggers() {
  if (!isActiveAndEnabled()) return;
  // Triggers taken in the order they were set; the last one decides the state.
  std::vector<std::string> taken;
  // Emptying the queue first consumes every trigger, even one no transition names. With "Run" then
  // "Sit" waiting, both are entered and Sit's state remains.
  taken.swap(pending_);
  for (const std::string& trigger : taken) Enter(trigger);
}

void Animator::Enter(std::string_view trigger) {
  lastTrigger_ = std::string(trigger);
  state_ = lastTrigger_;
  for (const AnimatorTransition& t : transitions) {
    // An integer never set reads as 0, so a condition of equals 0 holds from the start. A
    // transition without a condition must come after the conditional ones for its trigger, or it
    // hides them.
    if (t.trigger == trigger && (t.integer.empty() || GetInteger(t.integer) == t.equals)) {
      state_ = t.state;
      break;
    }
  }
  stateSet_ = true;
}

// std::clamp would let a NaN through, hence the separate test.
void RigWeight::SetWeight(float weight) { weight_ = std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, 1.0f); }

// Clamped again because the registered field is bound to weight_ itself and bypasses SetWeight.
float RigWeight::weight() const { return std::isnan(weight_) ? 0.0f : std::clamp(weight_, 0.0f, 1.0f); }

void RegisterAnimTypes(TypeRegistry& registry) {
  registry.Add(DescribeComponent<Animator>("Animator", Field("defaultState", &Animator::defaultState),
                                           Field("transitions", &Animator::transitions)));
  registry.Add(DescribeComponent<RigWeight>("RigWeight", Field("weight", &RigWeight::weight_)));
}

}  // namespace engine
