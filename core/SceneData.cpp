/*
 * Compares, hashes and converts scene records. Equals and GetHashCode use the same two fields, the
 * key and the kind, so equal records hash alike; a field added to the hash must also be compared.
 * JsonToInt32 does the range check for sceneType here and for the integers of the save reader.
 */
#include "core/SceneData.h"

#include <limits>
#include <string_view>

namespace Larkspan {

namespace {
// FNV-1a over the key's bytes: equal strings give equal hashes on every platform.
std::uint32_t HashKey(std::string_view key) {
  std::uint32_t hash = 2166136261u;
  for (const char c : key) {
    // Goes through unsigned char, since a signed char would sign-extend bytes above 127: 0xC3 must
    // be mixed in as 195, not as 0xFFFFFFC3.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}
}  // namespace

bool SceneData::Equals(const SceneData* other) const {
  if (!other) return false;
  if (other == this) return true;
  return runtimeKey == other->runtimeKey && sceneType == other->sceneType;
}

std::int32_t SceneData::GetHashCode() const {
  const std::uint32_t keyHash = runtimeKey ? HashKey(*runtimeKey) : 0u;
  // Unsigned arithmetic makes the product wrap, where signed overflow would be undefined. An
  // absent key with kind Tutorial gives 0 * 397 ^ 1 = 1.
  const std::uint32_t mixed = keyHash * 397u ^ static_cast<std::uint32_t>(sceneType);
  return static_cast<std::int32_t>(mixed);
}

bool SameScene(const SceneDataPtr& a, const SceneDataPtr& b) { return a && a->Equals(b.get()); }

void to_json(nlohmann::ordered_json& json, const SceneDataPtr& data) {
  if (!data) {
    json = nullptr;
    return;
  }
  json = nlohmann::ordered_json::object();
  if (data->runtimeKey) {
    json["runtimeKey"] = *data->runtimeKey;
  } else {
    json["runtimeKey"] = nullptr;
  }
  json["sceneType"] = static_cast<std::int32_t>(data->sceneType);
}

void from_json(const nlohmann::ordered_json& json, SceneDataPtr& data) {
  if (json.is_null()) {
    data = nullptr;
    return;
  }
  if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a scene record must be an object", &json);
  std::optional<std::string> key;
  if (auto it = json.find("runtimeKey"); it != json.end() && !it->is_null()) key = it->get<std::string>();
  auto type = SceneType::Default;
  if (auto it = json.find("sceneType"); it != json.end()) {
    const auto value = detail::JsonToInt32(*it);
    if (!value) throw nlohmann::json::type_error::create(302, "sceneType must be a 32-bit integer", &json);
    bool named = false;
    std::string names;
    // Checks the number against the named kinds and collects them for the message: 5 is refused
    // with (0 Default, 1 Tutorial).
    for (const engine::EnumValue& v : engine::EnumValues<SceneType>::values) {
      named = named || v.value == *value;
      names += (names.empty() ? "" : ", ") + std::to_string(v.value) + " " + std::string(v.name);
    }
    if (!named) {
      throw nlohmann::json::type_error::create(
          302, "sceneType " + std::to_string(*value) + " names no scene type (" + names + ")", &json);
    }
    type = static_cast<SceneType>(*value);
  }
  // The result is assigned last, so a throw above leaves data unchanged.
  data = MakeSceneData(std::move(key), type);
}

std::optional<std::int32_t> detail::JsonToInt32(const nlohmann::ordered_json& number) {
  using Limits = std::numeric_limits<std::int32_t>;
  // Unsigned first: reading a large unsigned value as signed would wrap it into range.
  if (number.is_number_unsigned()) {
    const auto v = number.get<std::uint64_t>();
    // 2147483647 passes and 2147483648 gives no value.
    if (v > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  // Floats stop here, even whole ones such as 3.0.
  if (!number.is_number_integer()) return std::nullopt;
  const auto v = number.get<std::int64_t>();
  if (v < Limits::min() || v > Limits::max()) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace Larkspan
