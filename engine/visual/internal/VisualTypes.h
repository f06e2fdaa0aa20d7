#pragma once
// Registers the visual components (meshes, blob shadows, particle emitters, track
// looks, primitive poses).
namespace engine {
class TypeRegistry;
void RegisterVisualTypes(TypeRegistry& registry);
}  // namespace engine
