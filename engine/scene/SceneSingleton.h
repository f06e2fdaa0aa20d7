#pragma once
// "The one X of this scene": a behaviour that exists once per scene sets itself as
// the current instance of its type when created; others read it. The slot lives in
// the engine context and turns empty when the instance is destroyed.
#include "engine/run/RunState.h"
#include "engine/scene/Ref.h"

namespace engine {

template <class T>
class SceneSingleton {
 public:
  [[nodiscard]] static T* Get() { return Slot().get(); }
  static void Set(T& instance) { Slot() = Ref<T>(instance); }

 private:
  struct Holder {
    Ref<T> ref;
  };
  // Registered while the program starts, like every run-wide state.
  static inline const RunStateSlot<Holder> kHolder;
  static Ref<T>& Slot() { return kHolder.Get().ref; }
};

}  // namespace engine
