#pragma once
// A progress reporter: Report may be called from any thread; each value reaches the
// subscribers of ProgressChanged on the main thread, through the engine's queue of
// posted work, in the order reported. A value reported while nobody listens is
// dropped when it is delivered.
#include "engine/run/RunContext.h"
#include "engine/base/Event.h"
#include "engine/scene/Ref.h"

namespace engine {

template <class T>
class Progress {
 public:
  Event<Progress&, T> ProgressChanged;

  void Report(T value) {
    RunContext& engine = CurrentContext();
    const Ref<const Progress> self = *this;  // may be gone by delivery time
    engine.Post([this, self, value] {
      if (self) ProgressChanged.Raise(*this, value);
    });
  }
  [[nodiscard]] const LifeToken& lifeToken() const { return token_; }

 private:
  LifeToken token_ = NewLifeToken();
};

}  // namespace engine
