#pragma once
// A content timeline: `duration` seconds of game time after its first frame, it
// calls the method named `method` on `receiver` (a behaviour of the same scene that
// answers that name). Hiding or destroying the timeline's object stops it.
#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {

class Timeline : public Behaviour {
 public:
  float duration = 0;
  Ref<Behaviour> receiver;
  std::string method;

  [[nodiscard]] bool fired() const { return fired_; }
  [[nodiscard]] std::string_view TypeName() const override { return "Timeline"; }

 protected:
  void OnFirstFrame() override;

 private:
  Task<> Play();
  bool fired_ = false;
};

}  // namespace engine
