#pragma once
// A visible solid: one of the primitive shapes, sized and placed by its object's
// transform, in one flat material colour. Data only; the renderer draws it.
//
// Unit shapes, centred on the object's origin:
//   box       1 x 1 x 1
//   sphere    diameter 1
//   cylinder  diameter 1, height 2 (along y)
//   capsule   diameter 1, height 2 (along y), round ends
//   plane     10 x 10 in x and z, facing up (+y)
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/base/Color.h"
#include "engine/base/Trace.h"
#include "engine/scene/Object.h"

namespace engine {

enum class PrimitiveShape : std::uint8_t { Box, Sphere, Cylinder, Capsule, Plane };

// "box", "sphere", "cylinder", "capsule", "plane"; empty for any other name.
std::optional<PrimitiveShape> PrimitiveShapeFromName(std::string_view name);
std::string_view NameOf(PrimitiveShape shape);

// The shape field as content writes it: its name.
struct ShapeName {
  PrimitiveShape shape = PrimitiveShape::Box;
  friend bool operator==(const ShapeName&, const ShapeName&) = default;
};
void from_json(const Json& value, ShapeName& out);

class PrimitiveMesh : public Component {
 public:
  ShapeName shape;
  Color color = Color::White();
  // Unlit: drawn in its colour alone, without light or shade (glowing signs, the sky
  // dome of a showcase); fog still applies.
  bool unlit = false;

  [[nodiscard]] std::string_view TypeName() const override { return "PrimitiveMesh"; }
};

}  // namespace engine
