#pragma once
// The record that names a level scene: its streaming key and its kind. It is a
// reference type (shared): the catalogue's own record travels through the loader
// into the level record and, for won tutorials, into the save data.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/reflect/EnumValues.h"

namespace Larkspan {

enum class SceneType : std::int32_t { Default = 0, Tutorial = 1 };

class SceneData {
 public:
  SceneData(std::optional<std::string> key, SceneType type) : runtimeKey(std::move(key)), sceneType(type) {}

  std::optional<std::string> runtimeKey;  // absent in a record made without a key
  SceneType sceneType = SceneType::Default;

  // Typed equality: equal keys (exact; two absent keys are equal) and equal kinds.
  [[nodiscard]] bool Equals(const SceneData* other) const;
  [[nodiscard]] bool Equals(const SceneData& other) const { return Equals(&other); }
  // (hash of the key, or 0 when absent) * 397, wrapping, XOR the kind's value.
  [[nodiscard]] std::int32_t GetHashCode() const;
};

using SceneDataPtr = std::shared_ptr<SceneData>;

inline SceneDataPtr MakeSceneData(std::optional<std::string> key, SceneType type) {
  return std::make_shared<SceneData>(std::move(key), type);
}

// Typed equality of two possibly absent records.
bool SameScene(const SceneDataPtr& a, const SceneDataPtr& b);

// {"runtimeKey": string or null, "sceneType": 0 or 1}; a list is an array of these.
void to_json(nlohmann::ordered_json& json, const SceneDataPtr& data);
// Throws nlohmann::json::exception when the object does not have that shape or its
// sceneType names no scene type.
void from_json(const nlohmann::ordered_json& json, SceneDataPtr& data);

namespace detail {
// The value of a JSON integer as a 32-bit signed integer; absent when it is not an
// integer or out of range.
std::optional<std::int32_t> JsonToInt32(const nlohmann::ordered_json& number);
}  // namespace detail

}  // namespace Larkspan

template <>
struct engine::EnumValues<Larkspan::SceneType> {
  static constexpr EnumValue values[] = {{0, "Default"}, {1, "Tutorial"}};
};

template <>
struct std::hash<Larkspan::SceneData> {
  std::size_t operator()(const Larkspan::SceneData& data) const noexcept {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(data.GetHashCode()));
  }
};
