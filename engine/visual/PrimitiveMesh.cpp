/*
 * Converts between primitive shapes and their content names, using one table for both directions
 * so that they cannot disagree. Reading from JSON goes through the same lookup and turns a failed
 * one into an error.
 */
#include "engine/visual/PrimitiveMesh.h"

#include <array>
#include <string>
#include <utility>

#include "engine/reflect/ContentError.h"

namespace engine {

namespace {

constexpr std::array<std::pair<std::string_view, PrimitiveShape>, 5> kShapeNames{{
    {"box", PrimitiveShape::Box},
    {"sphere", PrimitiveShape::Sphere},
    {"cylinder", PrimitiveShape::Cylinder},
    {"capsule", PrimitiveShape::Capsule},
    {"plane", PrimitiveShape::Plane},
}};

}  // namespace

// The match is exact and case-sensitive: "Box" finds nothing.
std::optional<PrimitiveShape> PrimitiveShapeFromName(std::string_view name) {
  for (const auto& [text, shape] : kShapeNames) {
    if (text == name) return shape;
  }
  return std::nullopt;
}

std::string_view NameOf(PrimitiveShape shape) {
  for (const auto& [text, s] : kShapeNames) {
    if (s == shape) return text;
  }
  return "box";
}

// The output is written only after both checks pass, so a throw leaves it unchanged.
void from_json(const Json& value, ShapeName& out) {
  if (!value.is_string()) throw FieldError("expected a shape name (box, sphere, cylinder, capsule, plane)");
  const auto shape = PrimitiveShapeFromName(value.get<std::string>());
  if (!shape) {
    throw FieldError("\"" + value.get<std::string>() + "\" is no shape (box, sphere, cylinder, capsule, plane)");
  }
  out.shape = *shape;
}

}  // namespace engine
