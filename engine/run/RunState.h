#pragma once
// Run-wide state of code with no object to keep it in (static facades, the content
// layer's streaming, the game's services): each kind is registered once, where it is
// owned, by a slot at namespace scope in the owner's file:
//
//   const engine::RunStateSlot<AudioState> kAudio;
//   AudioState& State() { return kAudio.Get(); }
//
// Only the owner holds the slot, so only the owner reaches the state. Every run's
// context makes one value of every registered state when it starts, in the order they
// were registered (the program's start-up), and destroys them, the last made first,
// when it ends, after the world has shut down. A state's destructor must not reach
// another state: it may be gone already.
#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/base/Assert.h"
#include "engine/run/RunContext.h"

namespace engine {

namespace detail {

struct RunStateType {
  void* (*make)();
  void (*destroy)(void*);
  const std::type_info* type;
};

// Registers a kind of state and gives its slot's number; refused once a run's states
// were made (a slot is declared at namespace scope, never in a function).
std::size_t RegisterRunState(RunStateType type);

}  // namespace detail

// One run's values of every registered state.
class RunStates {
 public:
  RunStates() = default;
  RunStates(const RunStates&) = delete;
  RunStates& operator=(const RunStates&) = delete;
  ~RunStates() { Clear(); }

  // Makes a value of every registered state (once).
  void MakeAll();
  // Destroys them, the last made first.
  void Clear();

  // The value of a slot; reaching one before the states were made or after they were
  // destroyed is a mistake of the caller's.
  [[nodiscard]] void* At(std::size_t slot) const {
    ENGINE_ASSERT(slot < values_.size() && values_[slot], Missing(slot));
    return values_[slot];
  }

 private:
  [[nodiscard]] std::string Missing(std::size_t slot) const;

  std::vector<void*> values_;
  bool made_ = false;
  bool cleared_ = false;
};

template <class T>
class RunStateSlot {
 public:
  RunStateSlot()
      : slot_(detail::RegisterRunState(
            {[]() -> void* { return new T(); }, [](void* value) { delete static_cast<T*>(value); }, &typeid(T)})) {}
  RunStateSlot(const RunStateSlot&) = delete;
  RunStateSlot& operator=(const RunStateSlot&) = delete;

  // The current run's value.
  [[nodiscard]] T& Get() const { return In(CurrentContext().states()); }
  [[nodiscard]] T& In(const RunStates& states) const { return *static_cast<T*>(states.At(slot_)); }

 private:
  std::size_t slot_;
};

}  // namespace engine
