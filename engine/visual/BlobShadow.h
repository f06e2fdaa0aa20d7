#pragma once
// A soft round shadow on the ground under its object (characters, pickups). Data
// only: the renderer puts a dark disc of `radius` on the surface below the object,
// fading as the object rises above it.
#include <string_view>

#include "engine/scene/Object.h"

namespace engine {

class BlobShadow : public Component {
 public:
  float radius = 0.5f;    // world units, at ground contact
  float opacity = 0.35f;  // darkness at the centre, 0 to 1
  // Height above the ground at which the shadow has faded out.
  float fadeHeight = 4.0f;

  [[nodiscard]] std::string_view TypeName() const override { return "BlobShadow"; }
};

}  // namespace engine
