#pragma once
// A component with a colour that tweens can animate (UI images and texts implement
// it). Editor-configured colour and fade tweens look for it on their target object.
#include "engine/base/Color.h"

namespace engine {

class ColorTarget {
 public:
  virtual ~ColorTarget() = default;
  [[nodiscard]] virtual Color TweenColor() const = 0;
  virtual void SetTweenColor(Color color) = 0;
};

}  // namespace engine
