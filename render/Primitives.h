#pragma once
// The unit primitive shapes (see engine/visual/PrimitiveMesh.h for their sizes),
// built once and shared by every mesh of that shape.
#include "engine/visual/PrimitiveMesh.h"
#include "render/MeshData.h"

namespace render {

MeshData BuildBox();
MeshData BuildSphere(int segments = 24, int rings = 16);
MeshData BuildCylinder(int segments = 24);
MeshData BuildCapsule(int segments = 24, int ringsPerCap = 8);
MeshData BuildPlane();
// A flat disc of radius 1 in x and z facing up, the centre vertex first: blob shadows.
MeshData BuildDisc(int segments = 24);
MeshData BuildPrimitive(engine::PrimitiveShape shape);

}  // namespace render
