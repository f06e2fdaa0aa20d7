#pragma once
// Registers the UI model's content types (called with the engine's own types).
namespace engine {
class TypeRegistry;
}

namespace engine::ui {
void RegisterUiTypes(TypeRegistry& registry);
}
