#pragma once
// "The one X of this scene": a behaviour that exists once per scene sets itself as
// the current instance of its type when created; others read it. The slot lives in
// the engine context and turns empty when the instance is destroyed.
#include "engine/time/RunContext.h"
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
  static Ref<T>& Slot() { return RunState<Holder>().ref; }
};

}  // namespace engine
